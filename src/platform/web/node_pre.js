// Put ahead of the node tools' loader. Node 18 on has a global fetch, which takes no file paths:
// the loader would fetch the .wasm file beside the script with it and fail. Without it, the loader
// reads the file from disk.
var fetch = undefined;
