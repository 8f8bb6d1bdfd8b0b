// Programs run under Node.js see the host's VYX_ variables (the render set
// writes its hashes where VYX_RENDER_HASHES_OUT says). Plain ES5: this
// emscripten's JavaScript optimizer parses nothing newer here.
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  Object.keys(process.env).forEach(function (name) {
    if (name.indexOf('VYX_') === 0) ENV[name] = process.env[name];
  });
});
