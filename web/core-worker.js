// The core's own thread: decoding, fitting, colour reduction and the files all happen here, so
// the page stays responsive while a large picture is worked on. Requests are answered one at a
// time, in the order they came, so each one sees the state the ones before it left.
import createTarnwickCore from './tarnwick-core.js';

let core = null;
// What the core says of itself (pageConstants), once it has started.
let constants = null;
// The file open now, for its command lines.
let openFile = null;  // { name, picture }
// Once the core has stopped (it stops for good when it cannot get memory) every call fails.
let stopped = false;

class Refusal extends Error {}

// The choices are a named record the core reads as it is; the command lines are the core's too.
// Every array the core gives is the page's own, so it moves to the page rather than being copied.
// `compareWith` is another value of the choice the comparison varies, to set beside the screen in
// place of the picture.
function compose(choices, compareWith, progress) {
  const error = core.compose(choices);
  if (error) throw new Refusal(error);
  progress('drawing');
  const screen = core.screen().buffer;
  // The picture in its own colours where the logo has it, for the page to compare.
  let picture = core.pictureScreen()?.buffer ?? null;
  if (picture && compareWith) {
    // Then these choices again: the downloads are of them.
    const other = { ...choices, [constants.compareChoice]: compareWith };
    if (!core.compose(other)) picture = core.screen().buffer;
    core.compose(choices);
  }
  const commands = core.commandLines(openFile.name, openFile.picture, choices);
  return {
    result: { screen, picture, facts: core.result(), commands },
    transfer: picture ? [screen, picture] : [screen],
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
    constants = JSON.parse(core.constants());
    return { result: { constants } };
  },

  // Runs the fit and the colour reduction once so that the browser has compiled them into
  // faster code before the first real picture.
  warmUp() {
    core.warmUp();
    return {};
  },

  // A picture is read as tarnwick-prepare reads it: by the core, with the same decoders. A boot
  // logo named otherwise (OS2LOGO itself) is told by its content.
  async openFile({ file }) {
    const start = performance.now();
    const bytes = await file.arrayBuffer();
    const read = performance.now() - start;
    const openStart = performance.now();
    const kind = core.openFile(new Uint8Array(bytes), file.name);
    if (!kind) throw new Refusal(core.message());
    const open = performance.now() - openStart;
    return { result: { ...opened(file.name, kind === 'picture'), read, open } };
  },

  openBootLogo({ bytes, name }) {
    if (!core.openBootLogo(new Uint8Array(bytes), name)) throw new Refusal(core.message());
    return { result: opened(name, false) };
  },

  openDumps({ dumps, name }) {
    const files = dumps.map(({ bytes }) => new Uint8Array(bytes));
    if (!core.openDumps(files, dumps.map((dump) => dump.name))) {
      throw new Refusal(core.message());
    }
    return { result: opened(name, false) };
  },

  compose({ choices, compareWith }, progress) {
    const start = performance.now();
    const answer = compose(choices, compareWith, progress);
    answer.result.compose = performance.now() - start;
    return answer;
  },

  prepareAhead({ choices }) {
    core.prepareAhead(choices);
    return {};
  },

  // A download by its name, which says its kind.
  output({ name }) {
    const bytes = core.output(name).buffer;
    return { result: { bytes }, transfer: [bytes] };
  },
};

async function answer({ id, operation, ...request }) {
  const progress = (stage) => self.postMessage({ id, stage });
  if (stopped) {
    self.postMessage({ id, error: constants.outOfMemory, stopped: true });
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
      self.postMessage({ id, error: constants.outOfMemory, stopped: true });
    }
  }
}

let queue = Promise.resolve();
self.addEventListener('message', (event) => {
  queue = queue.then(() => answer(event.data));
});
