// The page: moves pixels and bytes between the browser and the core, and draws. Every decision
// about the logo itself is the core's, so the files equal what the programs write.
import createTarnwickCore from './tarnwick-core.js';

const $ = (id) => document.getElementById(id);
const canvas = $('canvas');
const context = canvas.getContext('2d');
const ALIGN_NAMES = { h: { 0: 'C', 1: 'L', 2: 'R' }, v: { 0: 'C', 3: 'T', 4: 'B' } };

const core = await createTarnwickCore();
const api = {
  newPicture: core.cwrap('twNewPicture', 'number', ['number', 'number']),
  openBootLogo: core.cwrap('twOpenBootLogo', 'number', ['number', 'number', 'string']),
  dumpInput: core.cwrap('twDumpInput', 'number', ['number', 'number', 'string']),
  openDumps: core.cwrap('twOpenDumps', 'number', []),
  compose: core.cwrap('twCompose', 'number',
    ['number', 'number', 'number', 'number', 'number', 'string']),
  prepareAhead: core.cwrap('twPrepareAhead', null, ['number', 'number', 'number', 'string']),
  message: core.cwrap('twMessage', 'string', []),
  screen: core.cwrap('twScreen', 'number', []),
  screenLines: core.cwrap('twScreenLines', 'number', []),
  output: core.cwrap('twOutput', 'number', ['number']),
  outputSize: core.cwrap('twOutputSize', 'number', []),
  colour: core.cwrap('twColour', 'number', ['number']),
};

// What is open: a picture to make a logo from, or a logo to look at.
let opened = null;  // { kind: 'picture' | 'logo' | 'dumps', name, base }
// Figures for the benchmark: milliseconds from a file chosen to its screen drawn, and per redraw.
const timings = { open: [], redraw: [], decode: [], copy: [], compose: [] };
window.tarnwickTimings = timings;

function setState(state) {
  document.body.dataset.state = state;
}

function showMessage(text) {
  $('message').textContent = text;
}

function showStatus(text) {
  $('status').textContent = text;
}

function choices() {
  return {
    background: Number(document.querySelector('input[name=background]:checked').value),
    hAlign: Number(document.querySelector('input[name=hAlign]:checked').value),
    vAlign: Number(document.querySelector('input[name=vAlign]:checked').value),
    fullScreen: $('fullScreen').checked,
    enlarge: $('enlarge').checked,
    dither: $('dither').value,
  };
}

// Bytes copied out of the core's memory, which the next call may move.
function heapBytes(pointer, size) {
  return core.HEAPU8.slice(pointer, pointer + size);
}

function withBytes(bytes, use) {
  const pointer = core._malloc(Math.max(bytes.length, 1));
  try {
    core.HEAPU8.set(bytes, pointer);
    return use(pointer);
  } finally {
    core._free(pointer);
  }
}

// A name any shell and tarnwick take as it is: letters, digits, dot, dash and underscore.
function safeBase(fileName) {
  const stem = fileName.replace(/\.[^.]*$/, '') || 'logo';
  return stem.replace(/[^A-Za-z0-9._-]/g, '_');
}

function quoted(argument) {
  return /^[A-Za-z0-9._\/-]+$/.test(argument) ? argument : `"${argument.replace(/(["\\$`])/g, '\\$1')}"`;
}

function drawScreen() {
  const pixels = heapBytes(api.screen(), 640 * 480 * 4);
  context.putImageData(new ImageData(new Uint8ClampedArray(pixels.buffer), 640, 480), 0, 0);
  $('unused').hidden = api.screenLines() !== 400;
  $('empty').hidden = true;
}

function describeCommands() {
  if (!opened) return '';
  if (opened.kind !== 'picture') {
    return `tarnwick-preview ${quoted(opened.name)}`;
  }
  const c = choices();
  const prepare = [`tarnwick-prepare ${quoted(opened.name)} ${opened.base}.bmp`,
    `--background ${c.background}`];
  if (c.fullScreen) prepare.push('--full');
  if (c.enlarge) prepare.push('--enlarge');
  prepare.push(`--dither ${c.dither}`);
  const convert = `tarnwick ${opened.base} /B${c.background} /H${ALIGN_NAMES.h[c.hAlign]}` +
    ` /V${ALIGN_NAMES.v[c.vAlign]}`;
  const lines = [prepare.join(' '), convert + (c.fullScreen ? ' /F' : '')];
  if (!c.fullScreen) lines.push(`${convert} /M`);
  return lines.join('\n');
}

function updateDownloads() {
  const ready = opened !== null;
  const dumpsAllowed = ready && !(opened.kind === 'picture' && choices().fullScreen);
  $('saveLogo').disabled = !ready;
  $('saveDumps').disabled = !dumpsAllowed;
  for (const button of $('dumpButtons').querySelectorAll('button')) button.disabled = !dumpsAllowed;
  $('saveBitmap').disabled = !(ready && opened.kind === 'picture');
  if (ready) {
    $('saveLogo').textContent = `Download ${opened.base}.lgo`;
    $('saveBitmap').textContent = `Download ${opened.base}.bmp`;
  }
  $('commands').textContent = describeCommands();
}

// Makes the screen for the current choices and draws it; returns false after showing why not.
function redraw() {
  if (!opened) {
    updateDownloads();
    return true;
  }
  const start = performance.now();
  const c = choices();
  let ok = false;
  try {
    ok = api.compose(c.background, c.hAlign, c.vAlign, c.fullScreen ? 1 : 0,
      c.enlarge ? 1 : 0, c.dither) === 1;
  } catch {
    // The core stops when it cannot get memory; say so as tarnwick does.
    return fail('Error: Ran out of memory!');
  }
  timings.compose.push(performance.now() - start);
  if (!ok) return fail(api.message() || `Error: unknown colour reduction ${c.dither}`);
  drawScreen();
  updateDownloads();
  timings.redraw.push(performance.now() - start);
  return true;
}

function fail(message) {
  showMessage(message);
  showStatus('');
  opened = null;
  updateDownloads();
  setState('error');
  return false;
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

async function openPicture(file) {
  let picture;
  const start = performance.now();
  try {
    picture = await decodePicture(file);
    timings.decode.push(performance.now() - start);
  } catch {
    throw new Error(`Error in ${file.name}: the browser cannot read it as a picture`);
  }
  // The call may grow the core's memory, so its view is taken afterwards.
  const copyStart = performance.now();
  const pointer = api.newPicture(picture.width, picture.height);
  core.HEAPU8.set(picture.rgba, pointer);
  timings.copy.push(performance.now() - copyStart);
  opened = { kind: 'picture', name: file.name, base: `${safeBase(file.name)}-logo` };
}

async function openBootLogo(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (withBytes(bytes, (pointer) => api.openBootLogo(pointer, bytes.length, file.name)) !== 1) {
    throw new Error(api.message());
  }
  opened = { kind: 'logo', name: file.name, base: safeBase(file.name) };
}

// All four dumps of the set `file` belongs to must be among `files`.
async function openDumps(file, files) {
  const stem = file.name.slice(0, -1);
  const set = [];
  for (let n = 0; n < 4; n++) {
    const name = `${stem}${n}`;
    const match = files.find((f) => f.name.toLowerCase() === name.toLowerCase());
    if (!match) throw new Error(`Error opening ${name}: choose the four dumps together`);
    set.push(match);
  }
  for (let n = 0; n < 4; n++) {
    const bytes = new Uint8Array(await set[n].arrayBuffer());
    const pointer = api.dumpInput(n, bytes.length, set[n].name);
    core.HEAPU8.set(bytes, pointer);
  }
  if (api.openDumps() !== 1) throw new Error(api.message());
  opened = { kind: 'dumps', name: file.name, base: safeBase(file.name) };
}

async function openFiles(fileList) {
  const files = [...fileList];
  if (files.length === 0) return;
  const start = performance.now();
  setState('busy');
  showMessage('');
  showStatus(`Opening ${files.map((f) => f.name).join(', ')}…`);
  // Give the browser a frame to show that we are busy.
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const logo = files.find((f) => /\.lgo$/i.test(f.name));
  const dump = files.find((f) => /\.vr[0-3]$/i.test(f.name));
  try {
    if (logo) {
      await openBootLogo(logo);
    } else if (dump) {
      await openDumps(dump, files);
    } else {
      await openPicture(files[0]);
    }
  } catch (error) {
    showStatus('');
    showMessage(error.message || String(error));
    setState('error');
    return;
  }
  if (!redraw()) return;
  timings.open.push(performance.now() - start);
  showStatus(`${opened.name} opened.`);
  setState('drawn');
  if (opened.kind === 'picture') {
    // The other screen height needs a fit of its own, the slowest step: do it while the user
    // looks at the first screen.
    requestAnimationFrame(() => setTimeout(() => {
      const c = choices();
      api.prepareAhead(c.background, c.fullScreen ? 0 : 1, c.enlarge ? 1 : 0, c.dither);
    }, 0));
  }
}

function download(name, bytes) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

function outputBytes(kind) {
  const pointer = api.output(kind);
  return heapBytes(pointer, api.outputSize());
}

function buildSwatches() {
  const group = $('backgrounds');
  for (let index = 0; index < 16; index++) {
    const rgb = api.colour(index);
    const label = document.createElement('label');
    label.className = 'swatch';
    label.title = `Colour ${index}`;
    const input = document.createElement('input');
    input.type = 'radio';
    input.name = 'background';
    input.value = String(index);
    input.checked = index === 0;
    input.setAttribute('aria-label', `Colour ${index}`);
    const face = document.createElement('span');
    face.textContent = String(index);
    face.style.background = `#${rgb.toString(16).padStart(6, '0')}`;
    label.append(input, face);
    group.append(label);
  }
}

buildSwatches();
$('file').addEventListener('change', (event) => {
  const files = [...event.target.files];
  // Lets the same file be chosen again after it has changed on disk.
  event.target.value = '';
  openFiles(files);
});
for (const control of document.querySelectorAll('.controls input:not([type=file]), .controls select')) {
  control.addEventListener('change', () => {
    if (redraw() && opened) setState('drawn');
  });
}

const screen = $('screen');
screen.addEventListener('dragover', (event) => {
  event.preventDefault();
  screen.classList.add('dragging');
});
screen.addEventListener('dragleave', () => screen.classList.remove('dragging'));
screen.addEventListener('drop', (event) => {
  event.preventDefault();
  screen.classList.remove('dragging');
  openFiles(event.dataTransfer.files);
});

$('saveLogo').addEventListener('click', () => download(`${opened.base}.lgo`, outputBytes(-1)));
$('saveBitmap').addEventListener('click', () => download(`${opened.base}.bmp`, outputBytes(4)));
for (const button of $('dumpButtons').querySelectorAll('button')) {
  const plane = Number(button.dataset.plane);
  button.addEventListener('click', () => download(`${opened.base}.vr${plane}`, outputBytes(plane)));
}
$('saveDumps').addEventListener('click', () => {
  for (let plane = 0; plane < 4; plane++) download(`${opened.base}.vr${plane}`, outputBytes(plane));
});

updateDownloads();
showStatus('');
setState('ready');
// After the first paint, so that the page shows at once.
requestAnimationFrame(() => setTimeout(() => core.ccall('twWarmUp', null, [], []), 0));
