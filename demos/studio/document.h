// The script being edited: the header and the records as the engine loads
// them, written back through the tool's script text compiler so that a saved
// script has the bytes `vyx compile` would give for the same records.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/kinds.h"
#include "engine/script_format.h"

namespace studio {

struct StudioRecord {
    vyx::Record words;           // words 0 .. last of the default size
    uint8_t flag = 0;            // tileable flag byte
    std::vector<uint8_t> image;  // embedded pixels of image layers, raw
    int32_t id() const { return words[vyx::kRecordId]; }

    bool operator==(const StudioRecord&) const = default;
};

struct Document {
    vyx::ScriptHeader header{};
    std::vector<StudioRecord> records;

    int32_t width() const { return header[vyx::kHeaderWidth]; }
    int32_t height() const { return header[vyx::kHeaderHeight]; }
    bool flagsStored() const;

    bool operator==(const Document&) const = default;
};

// A new empty script of this size: header of 100 bytes, generator A, one buffer.
Document NewDocument(int32_t width, int32_t height);
// The records of a default record of `id`, tileable or not.
StudioRecord DefaultStudioRecord(int32_t id, bool tileable);

// Reads .vys bytes; false with the engine's reason for what it does not load.
bool DocumentFromVys(std::span<const uint8_t> vys, Document& doc, std::string& error);
// Reads a file holding either a .vys script or its text form.
bool LoadDocumentFile(const std::string& path, Document& doc, std::string& error);

// The script text of the document (every word written out).
std::string DocumentText(const Document& doc);
// The .vys bytes, compiled from DocumentText.
bool DocumentVys(const Document& doc, std::vector<uint8_t>& vys, std::string& error);

}  // namespace studio
