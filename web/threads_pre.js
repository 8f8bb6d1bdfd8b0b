// The threaded module's engine runs on Module.threads threads when given,
// otherwise one per core the browser (or Node.js) reports, at most 8: past
// that the rows' bands get small and the workers' start-up and memory cost
// more than they give. Plain ES5: this emscripten's JavaScript optimizer
// parses nothing newer here.
var vyxThreads = Math.max(1, Math.min(8, Module['threads'] ||
  (typeof navigator == 'object' ? navigator.hardwareConcurrency : require('os').cpus().length) || 1));
Module['threads'] = vyxThreads;
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  ENV['VYX_THREADS'] = String(vyxThreads);
});
