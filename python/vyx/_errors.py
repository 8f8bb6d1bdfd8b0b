"""The exceptions the vyx package raises."""

STATUS_NAMES = {
    0: "ok",
    1: "truncated",
    2: "bad header",
    3: "unknown effect",
    4: "bad record",
    5: "over limit",
    6: "out of memory",
    7: "file error",
    8: "JPEG error",
    9: "work limit",
    10: "call order",
    11: "bad argument",
}

WORK_LIMIT = 9


class Error(Exception):
    """A failure of the engine or of one of its files.

    ``status`` is the engine's status code (``STATUS_NAMES`` names it) and
    ``text`` the engine's own sentence saying what to mend, e.g.
    "record 3: effect id 77 does not exist".
    """

    def __init__(self, text: str, status: int):
        super().__init__(text)
        self.text = text
        self.status = status

    @property
    def status_name(self) -> str:
        """The status as words, e.g. "bad header"."""
        return STATUS_NAMES.get(self.status, "unknown status")


class WorkLimitError(Error):
    """A run that the work limit cut short: the image is incomplete.

    ``record`` is the index of the first record that stopped, ``kind`` its
    kind's name and ``effect_id`` its id; ``image`` holds the incomplete
    image. Pass ``work_limit=None`` to run without a limit, or a larger
    ``work_limit=N``.
    """

    def __init__(self, record: int, kind: str, effect_id: int, image):
        text = (f"the work limit stopped record {record} ({kind}, effect {effect_id}) before it finished; "
                "the image is incomplete: raise it with work_limit=N or lift it with work_limit=None")
        super().__init__(text, WORK_LIMIT)
        self.record = record
        self.kind = kind
        self.effect_id = effect_id
        self.image = image
