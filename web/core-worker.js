// The core's own thread: decoding, fitting, colour reduction and the files all happen here, so
// the page stays responsive while a large picture is worked on. Requests are answered one at a
// time, in the order they came, so each one sees the state the ones before it left.
import createTarnwickCore from './tarnwick-core.js';

let core = null;
let api = null;
let screenBytes = 0;
// The file open now, for its command lines.
let openFile = null;  // { name, picture }
// Once the core has stopped (it stops for good when it cannot get memory) every call fails.
let stopped = false;

class Refusal extends Error {}

function bind(module) {
  return {
    openPicture: module.cwrap('twOpenPicture', 'number', ['number', 'number', 'string']),
    looksLikeBootLogo: module.cwrap('twLooksLikeBootLogo', 'number', ['number', 'number']),
    openBootLogo: module.cwrap('twOpenBootLogo', 'number', ['number', 'number', 'string']),
    dumpInput: module.cwrap('twDumpInput', 'number', ['number', 'number', 'string']),
    openDumps: module.cwrap('twOpenDumps', 'number', []),
    message: module.cwrap('twMessage', 'string', []),
    screen: module.cwrap('twScreen', 'number', []),
    pictureScreen: module.cwrap('twPictureScreen', 'number', []),
    screenLines: module.cwrap('twScreenLines', 'number', []),
    output: module.cwrap('twOutput', 'number', ['string']),
    outputSize: module.cwrap('twOutputSize', 'number', []),
    warmUp: module.cwrap('twWarmUp', null, []),
  };
}

// Bytes copied out of the core's memory, which the next call may move.
function heapBytes(pointer, size) {
  return core.HEAPU8.slice(pointer, pointer + size);
}

// Bytes put into the core's memory for the length of one call.
function withBytes(bytes, call) {
  const data = new Uint8Array(bytes);
  const pointer = core._malloc(Math.max(data.length, 1));
  try {
    core.HEAPU8.set(data, pointer);
    return call(pointer, data.length);
  } finally {
    core._free(pointer);
  }
}

// The choices are a named record the core reads as it is; the command lines are the core's too.
function compose(choices, progress) {
  const error = core.compose(choices);
  if (error) throw new Refusal(error);
  progress('drawing');
  const screen = heapBytes(api.screen(), screenBytes);
  // The picture in its own colours where the logo has it, for the page to compare.
  const pictureAt = api.pictureScreen();
  const picture = pictureAt ? heapBytes(pictureAt, screenBytes).buffer : null;
  const commands = core.commandLines(openFile.name, openFile.picture, choices);
  return {
    result: { screen: screen.buffer, picture, lines: api.screenLines(), commands },
    transfer: picture ? [screen.buffer, picture] : [screen.buffer],
  };
}

// What an open tells the page: what it is, and the downloads' name without extension.
function opened(name, picture) {
  openFile = { name, picture };
  return { kind: picture ? 'picture' : 'logo', base: core.downloadBase(name, picture) };
}

const operations = {
  async start({ wasm }) {
    // The page as one file hands over the WebAssembly itself, in base64: there is no file beside
    // it to fetch.
    let options = {};
    if (wasm) {
      const text = atob(wasm);
      const binary = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) binary[i] = text.charCodeAt(i);
      options = { wasmBinary: binary, locateFile: (name) => name };
    }
    core = await createTarnwickCore(options);
    api = bind(core);
    const constants = JSON.parse(core.constants());
    screenBytes = constants.screenWidth * constants.screenLines * 4;
    return { result: { constants } };
  },

  // Runs the fit and the colour reduction once so that the browser has compiled them into
  // faster code before the first real picture.
  warmUp() {
    api.warmUp();
    return {};
  },

  // A picture is read as tarnwick-prepare reads it: by the core, with the same decoders. A boot
  // logo named otherwise (OS2LOGO itself) is told by its content.
  async openFile({ file }) {
    const start = performance.now();
    const bytes = await file.arrayBuffer();
    const read = performance.now() - start;
    const openStart = performance.now();
    const picture = withBytes(bytes, (pointer, size) => {
      if (api.looksLikeBootLogo(pointer, size) === 1) {
        return api.openBootLogo(pointer, size, file.name) === 1 ? false : null;
      }
      return api.openPicture(pointer, size, file.name) === 1 ? true : null;
    });
    if (picture === null) throw new Refusal(api.message());
    return { result: { ...opened(file.name, picture), read, open: performance.now() - openStart } };
  },

  openBootLogo({ bytes, name }) {
    if (withBytes(bytes, (pointer, size) => api.openBootLogo(pointer, size, name)) !== 1) {
      throw new Refusal(api.message());
    }
    return { result: opened(name, false) };
  },

  openDumps({ dumps, name }) {
    dumps.forEach(({ bytes, name }, n) => {
      const data = new Uint8Array(bytes);
      core.HEAPU8.set(data, api.dumpInput(n, data.length, name));
    });
    if (api.openDumps() !== 1) throw new Refusal(api.message());
    return { result: opened(name, false) };
  },

  compose({ choices }, progress) {
    const start = performance.now();
    const answer = compose(choices, progress);
    answer.result.compose = performance.now() - start;
    return answer;
  },

  prepareAhead({ choices }) {
    core.prepareAhead(choices);
    return {};
  },

  output({ extension }) {
    const bytes = heapBytes(api.output(extension), api.outputSize());
    return { result: { bytes: bytes.buffer }, transfer: [bytes.buffer] };
  },
};

async function answer({ id, operation, ...request }) {
  const progress = (stage) => self.postMessage({ id, stage });
  if (stopped) {
    self.postMessage({ id, error: 'Error: Ran out of memory!', stopped: true });
    return;
  }
  try {
    const { result, transfer = [] } = await operations[operation](request, progress);
    self.postMessage({ id, result }, transfer);
  } catch (error) {
    if (error instanceof Refusal) {
      self.postMessage({ id, error: error.message });
    } else if (core === null) {
      // Not a state a fresh worker would leave: starting again would fail again.
      self.postMessage({ id, error: `Error: the page's core did not start (${error})` });
    } else {
      // The core stops when it cannot get memory; say so as tarnwick does.
      stopped = true;
      self.postMessage({ id, error: 'Error: Ran out of memory!', stopped: true });
    }
  }
}

let queue = Promise.resolve();
self.addEventListener('message', (event) => {
  queue = queue.then(() => answer(event.data));
});
