// The core's own thread: decoding, fitting, colour reduction and the files all happen here, so
// the page stays responsive while a large picture is worked on. Requests are answered one at a
// time, in the order they came, so each one sees the state the ones before it left.
import createTarnwickCore from './tarnwick-core.js';

let core = null;
let api = null;
// Once the core has stopped (it stops for good when it cannot get memory) every call fails.
let stopped = false;

class Refusal extends Error {}

function bind(module) {
  return {
    newPicture: module.cwrap('twNewPicture', 'number', ['number', 'number']),
    openBootLogo: module.cwrap('twOpenBootLogo', 'number', ['number', 'number', 'string']),
    dumpInput: module.cwrap('twDumpInput', 'number', ['number', 'number', 'string']),
    openDumps: module.cwrap('twOpenDumps', 'number', []),
    compose: module.cwrap('twCompose', 'number',
      ['number', 'number', 'number', 'number', 'number', 'string']),
    prepareAhead: module.cwrap('twPrepareAhead', null, ['number', 'number', 'number', 'string']),
    message: module.cwrap('twMessage', 'string', []),
    screen: module.cwrap('twScreen', 'number', []),
    screenLines: module.cwrap('twScreenLines', 'number', []),
    output: module.cwrap('twOutput', 'number', ['number']),
    outputSize: module.cwrap('twOutputSize', 'number', []),
    colour: module.cwrap('twColour', 'number', ['number']),
    warmUp: module.cwrap('twWarmUp', null, []),
  };
}

// Bytes copied out of the core's memory, which the next call may move.
function heapBytes(pointer, size) {
  return core.HEAPU8.slice(pointer, pointer + size);
}

// A 2D canvas keeps its pixels premultiplied, which changes the colour of a pixel that is
// partly transparent. Such pictures are decoded again without a canvas where the browser can.
function partlyTransparent(rgba) {
  for (let i = 3; i < rgba.length; i += 4) {
    if (rgba[i] !== 0 && rgba[i] !== 255) return true;
  }
  return false;
}

// The type by the file's first bytes: a dropped file need not say.
function pictureType(head) {
  const text = String.fromCharCode(...head);
  if (text.startsWith('\x89PNG')) return 'image/png';
  if (text.startsWith('GIF8')) return 'image/gif';
  if (text.startsWith('RIFF') && text.slice(8, 12) === 'WEBP') return 'image/webp';
  if (text.startsWith('BM')) return 'image/bmp';
  return '';
}

async function decodeStraight(file, width, height) {
  if (typeof ImageDecoder === 'undefined') return null;
  const type = pictureType(new Uint8Array(await file.slice(0, 12).arrayBuffer()));
  if (!type || !(await ImageDecoder.isTypeSupported(type))) return null;
  const decoder = new ImageDecoder({
    data: await file.arrayBuffer(), type, premultiplyAlpha: 'none', colorSpaceConversion: 'none',
  });
  try {
    const { image } = await decoder.decode({ frameIndex: 0 });
    try {
      if (image.displayWidth !== width || image.displayHeight !== height) return null;
      // Asked for RGBA, the browser converts through premultiplied pixels: take the frame's own
      // bytes and only put the channels in order.
      const order = { RGBA: [0, 1, 2], RGBX: [0, 1, 2], BGRA: [2, 1, 0], BGRX: [2, 1, 0] };
      const [red, green, blue] = order[image.format] || [];
      if (red === undefined) return null;
      const frame = new Uint8Array(image.allocationSize());
      const [{ offset, stride }] = await image.copyTo(frame);
      const opaque = image.format.endsWith('X');
      const rgba = new Uint8ClampedArray(width * height * 4);
      for (let y = 0, to = 0; y < height; y++) {
        for (let from = offset + y * stride, end = from + width * 4; from < end; from += 4, to += 4) {
          rgba[to] = frame[from + red];
          rgba[to + 1] = frame[from + green];
          rgba[to + 2] = frame[from + blue];
          rgba[to + 3] = opaque ? 255 : frame[from + 3];
        }
      }
      return rgba;
    } finally {
      image.close();
    }
  } catch {
    return null;
  } finally {
    decoder.close();
  }
}

async function decodePicture(file) {
  // The file's own pixels: no colour management, no premultiplied alpha.
  const bitmap = await createImageBitmap(file, {
    colorSpaceConversion: 'none',
    premultiplyAlpha: 'none',
  });
  let rgba;
  const { width, height } = bitmap;
  try {
    const offscreen = new OffscreenCanvas(width, height);
    const drawing = offscreen.getContext('2d', { willReadFrequently: true });
    drawing.drawImage(bitmap, 0, 0);
    rgba = drawing.getImageData(0, 0, width, height).data;
  } finally {
    bitmap.close();
  }
  if (partlyTransparent(rgba)) rgba = (await decodeStraight(file, width, height)) || rgba;
  return { width, height, rgba };
}

function compose(c, progress) {
  if (api.compose(c.background, c.hAlign, c.vAlign, c.fullScreen ? 1 : 0, c.enlarge ? 1 : 0,
    c.dither) !== 1) {
    throw new Refusal(api.message() || `Error: unknown colour reduction ${c.dither}`);
  }
  progress('drawing');
  const screen = heapBytes(api.screen(), 640 * 480 * 4);
  return { result: { screen: screen.buffer, lines: api.screenLines() }, transfer: [screen.buffer] };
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
    const colours = [];
    for (let index = 0; index < 16; index++) colours.push(api.colour(index));
    return { result: { colours } };
  },

  // Runs the fit and the colour reduction once so that the browser has compiled them into
  // faster code before the first real picture.
  warmUp() {
    api.warmUp();
    return {};
  },

  async openPicture({ file }) {
    let picture;
    const start = performance.now();
    try {
      picture = await decodePicture(file);
    } catch {
      throw new Refusal(`Error in ${file.name}: the browser cannot read it as a picture`);
    }
    const decode = performance.now() - start;
    // The call may grow the core's memory, so its view is taken afterwards.
    const copyStart = performance.now();
    const pointer = api.newPicture(picture.width, picture.height);
    core.HEAPU8.set(picture.rgba, pointer);
    return { result: { decode, copy: performance.now() - copyStart } };
  },

  openBootLogo({ bytes, name }) {
    const data = new Uint8Array(bytes);
    const pointer = core._malloc(Math.max(data.length, 1));
    try {
      core.HEAPU8.set(data, pointer);
      if (api.openBootLogo(pointer, data.length, name) !== 1) throw new Refusal(api.message());
    } finally {
      core._free(pointer);
    }
    return {};
  },

  openDumps({ dumps }) {
    dumps.forEach(({ bytes, name }, n) => {
      const data = new Uint8Array(bytes);
      core.HEAPU8.set(data, api.dumpInput(n, data.length, name));
    });
    if (api.openDumps() !== 1) throw new Refusal(api.message());
    return {};
  },

  compose({ choices }, progress) {
    const start = performance.now();
    const answer = compose(choices, progress);
    answer.result.compose = performance.now() - start;
    return answer;
  },

  prepareAhead({ choices: c }) {
    api.prepareAhead(c.background, c.fullScreen ? 1 : 0, c.enlarge ? 1 : 0, c.dither);
    return {};
  },

  output({ kind }) {
    const bytes = heapBytes(api.output(kind), api.outputSize());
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
