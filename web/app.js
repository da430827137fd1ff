// The page: moves pixels and bytes between the browser and the core, and draws. Every decision
// about the logo itself is the core's, so the files equal what the programs write. The core runs
// in a worker of its own so that no picture, however large, stops the page from answering.
const $ = (id) => document.getElementById(id);
const canvas = $('canvas');
const context = canvas.getContext('2d');
const pictureContext = $('picture').getContext('2d');
const STAGES = { reading: 'reading', preparing: 'preparing the 16 colours', drawing: 'drawing' };

// What is open: a picture to make a logo from, or a logo to look at.
let opened = null;  // { kind: 'picture' | 'logo', name, base, commands }
// Figures for the benchmark, in milliseconds: from a file chosen to its screen drawn, from a
// change to its screen drawn, and the worker's own steps of an open.
const timings = { open: [], redraw: [], read: [], header: [], compose: [] };
window.tarnwickTimings = timings;

// The worker: the served page loads it beside this script; the page as one file carries its
// source and the WebAssembly inline, as there is nothing beside a file opened from a disk.
// Chromium refuses a module worker from a blob: URL made by a file:// page, but takes a data:
// URL.
let worker = null;
let nextId = 0;
const pending = new Map();  // id -> { resolve, reject, onStage }

class CoreError extends Error {}

function startWorker() {
  const inline = document.getElementById('tarnwick-worker');
  let wasm = null;
  if (inline) {
    const url = `data:text/javascript;charset=utf-8,${encodeURIComponent(inline.textContent)}`;
    worker = new Worker(url, { type: 'module' });
    // Still base64: the worker decodes it, off this thread.
    wasm = document.getElementById('tarnwick-wasm').textContent.trim();
  } else {
    worker = new Worker(new URL('core-worker.js', import.meta.url), { type: 'module' });
  }
  worker.addEventListener('message', ({ data }) => {
    const call = pending.get(data.id);
    if (!call) return;
    if (data.stage) {
      call.onStage?.(data.stage);
      return;
    }
    pending.delete(data.id);
    if (data.stopped) restartWorker();
    if ('error' in data) call.reject(new CoreError(data.error));
    else call.resolve(data.result);
  });
  // A worker that fails to load or dies says so once, for every request still waiting.
  worker.addEventListener('error', (event) => {
    event.preventDefault();
    const reason = `Error: the page's core stopped (${event.message || 'it could not be loaded'})`;
    for (const call of pending.values()) call.reject(new CoreError(reason));
    pending.clear();
    if (document.body.dataset.state === 'loading') fail(reason);
  });
  return ask('start', { wasm });
}

// After the core has run out of memory it is of no more use: a fresh one takes its place, with
// nothing open.
function restartWorker() {
  worker.terminate();
  for (const call of pending.values()) call.reject(new CoreError('Error: Ran out of memory!'));
  pending.clear();
  startWorker().catch(() => {});
}

function ask(operation, request = {}, transfer = [], onStage = null) {
  const id = ++nextId;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject, onStage });
    worker.postMessage({ id, operation, ...request }, transfer);
  });
}

function setState(state) {
  document.body.dataset.state = state;
  // On the screen only: the status and message beside it must still be heard while it is busy.
  $('viewport').setAttribute('aria-busy', String(state === 'busy'));
}

function showMessage(text) {
  $('message').textContent = text;
}

function showStatus(text) {
  $('status').textContent = text;
}

// The stage of an open, by name and number: the steps take very different times, so the bar
// counts steps and promises no time.
function showStage(names, stage) {
  const order = Object.keys(STAGES);
  const step = order.indexOf(stage) + 1;
  $('progress').value = step;
  showStatus(`Opening ${names}: ${STAGES[stage]} (step ${step} of ${order.length})…`);
}

function choices() {
  if (putAway) return putAway.choices;
  return {
    background: Number(document.querySelector('input[name=background]:checked').value),
    hAlign: document.querySelector('input[name=hAlign]:checked').value,
    vAlign: document.querySelector('input[name=vAlign]:checked').value,
    fullScreen: $('fullScreen').checked,
    enlarge: $('enlarge').checked,
    dither: $('dither').value,
  };
}

// The screen's size and the logo's lines, as the core gives them.
let sizes = null;

// The boot screen, and under it the same screen with the picture in its own colours, which the
// comparison shows through the part of the boot screen it cuts away.
function drawScreen({ screen, picture, lines }) {
  const { screenWidth, screenLines, logoLines } = sizes;
  const pixels = (bytes) => new ImageData(new Uint8ClampedArray(bytes), screenWidth, screenLines);
  context.putImageData(pixels(screen), 0, 0);
  if (picture) pictureContext.putImageData(pixels(picture), 0, 0);
  $('unused').hidden = lines !== logoLines;
  $('empty').hidden = true;
}

// A greyed-out button says nothing by itself of what would make it work.
function downloadsReason() {
  if (opening) return 'The downloads wait until the file being opened is ready.';
  if (opened === null) return 'Open a picture or a logo first: the downloads are made from it.';
  return '';
}

function updateDownloads() {
  const ready = opened !== null && !opening;
  const picture = opened?.kind === 'picture';
  const full = picture && choices().fullScreen;
  const dumpsAllowed = ready && !full;
  $('saveLogo').disabled = !ready;
  $('saveDumps').disabled = !dumpsAllowed;
  for (const button of $('dumpButtons').querySelectorAll('button')) button.disabled = !dumpsAllowed;
  $('saveBitmap').disabled = !(ready && picture);
  $('downloadsWhy').textContent = downloadsReason();
  $('dumpsWhy').hidden = !full;
  $('bitmapWhy').hidden = !(opened !== null && !picture);
  // A held button keeps no file's name: it would offer a file that is no longer there.
  $('saveLogo').textContent = ready ? `Download ${opened.base}.lgo` : 'Download .lgo';
  $('saveBitmap').textContent =
    ready && picture ? `Download ${opened.base}.bmp` : 'Download the prepared .bmp';
  $('commands').textContent = opened?.commands ?? '';
  updateComparison();
}

// A logo opened as it is has its colours and placement already: the choices, which make a logo
// from a picture, are put away while it is open, and come back as they were for the next picture.
let putAway = null;

function lockChoices(locked, name = '') {
  const why = $('choicesWhy');
  why.hidden = !locked;
  why.textContent = locked
    ? `These choices make a logo from a picture: ${name} is a logo opened as it is, so its ` +
      'colours and placement stay as they are. Open a picture to use them.'
    : '';
  if (locked === (putAway !== null)) return;
  const inputs = $('choices').querySelectorAll('input');
  for (const fieldset of $('choices').querySelectorAll('fieldset')) fieldset.disabled = locked;
  $('dither').disabled = locked;
  $('dither').closest('.field').classList.toggle('disabled', locked);
  if (locked) {
    putAway = {
      choices: choices(),
      checked: [...inputs].filter((i) => i.checked),
      dither: $('dither').value,
    };
    for (const input of inputs) input.checked = false;
    $('dither').selectedIndex = -1;
  } else {
    for (const input of putAway.checked) input.checked = true;
    $('dither').value = putAway.dither;
    putAway = null;
  }
}

// Where the user put the comparison: kept while a logo is open, as the slider then stands at the
// boot screen only, which is all there is to see.
let comparedAt = 0;

// The comparison needs the picture behind the screen, which only a picture has.
function updateComparison() {
  const compare = $('compare');
  const picture = opened?.kind === 'picture' && !opening;
  compare.disabled = !picture;
  compare.value = String(picture ? comparedAt : 0);
  let why = '';
  if (!picture) {
    why = opened?.kind === 'logo' && !opening
      ? 'A logo opened as it is has no picture to compare with.'
      : 'Open a picture to compare it with its boot screen.';
  }
  $('compareWhy').textContent = why;
  const split = Number(compare.value);
  canvas.style.clipPath = split > 0 ? `inset(0 0 0 ${split}%)` : '';
  $('picture').hidden = split === 0;
  $('divider').hidden = split === 0 || split === 100;
  $('divider').style.left = `${split}%`;
  compare.setAttribute('aria-valuetext', split === 0 ? 'boot screen only'
    : split === 100 ? 'picture only' : `picture on the left ${split}%, boot screen on the right`);
}

function fail(message) {
  showMessage(message);
  showStatus('');
  opened = null;
  // Nothing is open, so no logo holds the choices any more.
  lockChoices(false);
  updateDownloads();
  setState('error');
  return false;
}

// Makes and draws the screen for the choices as they are now.
async function composeOnce(onStage) {
  const start = performance.now();
  let drawn;
  try {
    drawn = await ask('compose', { choices: choices() }, [], onStage);
  } catch (error) {
    return fail(error.message);
  }
  timings.compose.push(drawn.compose);
  if (opened) opened.commands = drawn.commands;
  // A screen drawn is the answer to whatever failed before it.
  showMessage('');
  drawScreen(drawn);
  updateDownloads();
  timings.redraw.push(performance.now() - start);
  return true;
}

// One compose at a time: choices changed while one is out are drawn by a single further one,
// so quick clicks never queue up stale screens. Resolves false after showing why it failed.
let composing = null;
let composeAgain = false;

function redraw(onStage = null) {
  if (!opened) {
    updateDownloads();
    return Promise.resolve(true);
  }
  if (composing) {
    composeAgain = true;
    return composing;
  }
  composing = (async () => {
    let ok;
    do {
      composeAgain = false;
      ok = await composeOnce(onStage);
    } while (ok && composeAgain && opened);
    composing = null;
    return ok;
  })();
  return composing;
}

// A picture, or a boot logo without the extension that says so.
async function openFile(file) {
  const { kind, base, read, open } = await ask('openFile', { file });
  timings.read.push(read);
  timings.header.push(open);
  return { kind, name: file.name, base };
}

async function openBootLogo(file) {
  const bytes = await file.arrayBuffer();
  const { kind, base } = await ask('openBootLogo', { bytes, name: file.name }, [bytes]);
  return { kind, name: file.name, base };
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
  const dumps = await Promise.all(
    set.map(async (f) => ({ bytes: await f.arrayBuffer(), name: f.name })));
  const { kind, base } = await ask('openDumps', { dumps, name: file.name },
    dumps.map((d) => d.bytes));
  return { kind, name: file.name, base };
}

// The newest open wins: one chosen while another is still on its way makes that one's result
// moot, though the worker still finishes it first.
let openTicket = 0;
// While a file is read, changes of choices wait for it; until it is drawn, the downloads do, as
// the worker may already hold the new file and no longer the old one.
let reading = false;
let opening = false;

async function openFiles(fileList) {
  const files = [...fileList];
  if (files.length === 0) return;
  const ticket = ++openTicket;
  const current = () => ticket === openTicket;
  const start = performance.now();
  const names = files.map((f) => f.name).join(', ');
  const stage = (name) => current() && showStage(names, name);
  const finish = () => {
    reading = opening = false;
    updateDownloads();
  };
  reading = opening = true;
  updateDownloads();
  setState('busy');
  showMessage('');
  stage('reading');
  showScreenOnPhone();
  const logo = files.find((f) => /\.lgo$/i.test(f.name));
  const dump = files.find((f) => /\.vr[0-3]$/i.test(f.name));
  let next;
  try {
    if (logo) {
      next = await openBootLogo(logo);
    } else if (dump) {
      next = await openDumps(dump, files);
    } else {
      next = await openFile(files[0]);
    }
  } catch (error) {
    if (!current()) return;
    // Nothing was opened, so whatever was open before still is.
    finish();
    showStatus('');
    showMessage(error.message || String(error));
    setState('error');
    return;
  }
  if (!current()) return;
  opened = next;
  lockChoices(opened.kind !== 'picture', opened.name);
  // From here a change of choices joins the compose below.
  reading = false;
  if (opened.kind === 'picture') stage('preparing');
  const ok = await redraw(stage);
  if (!current()) return;
  finish();
  if (!ok) return;
  timings.open.push(performance.now() - start);
  showStatus(opened.kind === 'picture' ? `${opened.name} opened.`
    : `${opened.name} opened. The choices are off: a logo keeps its own colours and placement.`);
  setState('drawn');
  showScreenOnPhone();
  if (opened.kind === 'picture') {
    // The other screen height needs a fit of its own, the slowest step: the worker does it
    // while the user looks at the first screen.
    const c = choices();
    ask('prepareAhead', { choices: { ...c, fullScreen: !c.fullScreen } }).catch(() => {});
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

// Each download by its extension, as the core names them.
async function save(...extensions) {
  // A change of choices still being drawn is part of what is downloaded.
  if (composing && !(await composing)) return;
  if (!opened || opening) return;
  const { base } = opened;
  // Asked all at once: the worker answers in turn, so a file opened meanwhile waits until the
  // whole set is out, and never lends the later dumps its planes.
  const replies = extensions.map((extension) => ask('output', { extension }));
  let files;
  try {
    files = await Promise.all(replies);
  } catch (error) {
    fail(error.message);
    return;
  }
  files.forEach(({ bytes }, n) => download(`${base}${extensions[n]}`, bytes));
}

// The alignments as the core lists them, centre chosen.
function buildAlignments(group, name, alignments) {
  for (const { letter, label } of alignments) {
    const choice = document.createElement('label');
    const input = document.createElement('input');
    input.type = 'radio';
    input.name = name;
    input.value = letter;
    input.checked = letter === 'C';
    choice.append(input, ` ${label}`);
    group.append(choice);
  }
}

// The colour reductions as the core's table has them, its default first.
function buildDitherChoices(methods) {
  for (const { name, help } of methods) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = `${name} (${help})`;
    $('dither').append(option);
  }
}

function buildControls({ colours, colourNames, hAlign, vAlign, dither }) {
  buildSwatches(colours, colourNames);
  buildAlignments($('hAligns'), 'hAlign', hAlign);
  buildAlignments($('vAligns'), 'vAlign', vAlign);
  buildDitherChoices(dither);
}

// The contrast of black and of white on a colour, as WCAG measures it: the number on a swatch
// takes whichever reads better.
function readableOn(rgb) {
  const channel = (shift) => {
    const c = ((rgb >> shift) & 0xff) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const luminance = 0.2126 * channel(16) + 0.7152 * channel(8) + 0.0722 * channel(0);
  return (luminance + 0.05) / 0.05 > 1.05 / (luminance + 0.05) ? '#000' : '#fff';
}

function buildSwatches(colours, names) {
  const group = $('backgrounds');
  colours.forEach((rgb, index) => {
    const name = `${index} ${names[index]}`;
    const label = document.createElement('label');
    label.className = 'swatch';
    label.title = name;
    const input = document.createElement('input');
    input.type = 'radio';
    input.name = 'background';
    input.value = String(index);
    input.checked = index === 0;
    input.setAttribute('aria-label', name);
    const face = document.createElement('span');
    face.textContent = String(index);
    face.setAttribute('aria-hidden', 'true');
    face.style.background = `#${rgb.toString(16).padStart(6, '0')}`;
    face.style.color = readableOn(rgb);
    label.append(input, face);
    group.append(label);
  });
}

// The screen's size is the core's to say, so the page holds no second copy of it.
function showSizes({ screenWidth, screenLines, logoLines, fullScreenLines }) {
  for (const target of [canvas, $('picture')]) {
    target.width = screenWidth;
    target.height = screenLines;
  }
  $('stage').style.aspectRatio = `${screenWidth} / ${screenLines}`;
  canvas.setAttribute('aria-label', `The boot screen, ${screenWidth} by ${screenLines}`);
  $('unused').style.top = `${(100 * logoLines) / screenLines}%`;
  $('unusedText').textContent =
    `Lines ${logoLines} to ${screenLines - 1}: not shown by a ${logoLines}-line logo`;
  $('fullScreenLabel').textContent = `Full screen (${fullScreenLines} lines)`;
}

// On a phone the screen comes after the button that opens a file; an open brings it into view
// with the downloads below it.
function showScreenOnPhone() {
  if (!window.matchMedia('(max-width: 760px)').matches) return;
  const box = $('result').getBoundingClientRect();
  if (box.top >= 0 && box.top < window.innerHeight / 3) return;
  $('result').scrollIntoView({ block: 'start' });
}

// Zoom: 0 fits the screen to the page; 1, 2 and 4 make each screen pixel about that many CSS
// pixels, rounded to a whole number of the display's own: at 1.25 or 1.5 of them to a CSS pixel,
// the screen's pixels would otherwise be squares of uneven sizes.
function displayPixelsPerScreenPixel(zoom) {
  return Math.max(1, Math.round(zoom * window.devicePixelRatio));
}

function setZoom(zoom) {
  const viewport = $('viewport');
  const stage = $('stage');
  const { screenWidth, screenLines } = sizes;
  const scale = displayPixelsPerScreenPixel(zoom) / window.devicePixelRatio;
  // Keeps the middle of what is seen in the middle.
  const middleX = (viewport.scrollLeft + viewport.clientWidth / 2) / stage.offsetWidth;
  const middleY = (viewport.scrollTop + viewport.clientHeight / 2) / stage.offsetHeight;
  viewport.classList.toggle('zoomed', zoom > 0);
  stage.style.width = zoom > 0 ? `${screenWidth * scale}px` : '';
  stage.style.height = zoom > 0 ? `${screenLines * scale}px` : '';
  // The stage's size is rounded to the layout's units, which at such a display leaves the
  // screen a fraction of a pixel short and one column drawn twice; a scale is not rounded.
  for (const layer of [canvas, $('picture')]) {
    layer.style.width = zoom > 0 ? `${screenWidth}px` : '';
    layer.style.height = zoom > 0 ? `${screenLines}px` : '';
    layer.style.transform = zoom > 0 ? `scale(${scale})` : '';
  }
  viewport.scrollLeft = middleX * stage.offsetWidth - viewport.clientWidth / 2;
  viewport.scrollTop = middleY * stage.offsetHeight - viewport.clientHeight / 2;
}

function currentZoom() {
  return Number(document.querySelector('input[name=zoom]:checked').value);
}

// Panning a zoomed screen: a mouse drags it; a finger scrolls it as any box; the arrow keys move
// it when it has the focus, and + and - zoom.
function listenToViewport() {
  const viewport = $('viewport');
  let drag = null;
  viewport.addEventListener('pointerdown', (event) => {
    if (event.pointerType !== 'mouse' || event.button !== 0 || currentZoom() === 0) return;
    const { scrollLeft: left, scrollTop: top } = viewport;
    drag = { x: event.clientX, y: event.clientY, left, top };
    viewport.setPointerCapture(event.pointerId);
    viewport.classList.add('panning');
    event.preventDefault();
  });
  viewport.addEventListener('pointermove', (event) => {
    if (!drag) return;
    viewport.scrollLeft = drag.left - (event.clientX - drag.x);
    viewport.scrollTop = drag.top - (event.clientY - drag.y);
  });
  const endDrag = () => {
    drag = null;
    viewport.classList.remove('panning');
  };
  viewport.addEventListener('pointerup', endDrag);
  viewport.addEventListener('pointercancel', endDrag);

  const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  viewport.addEventListener('keydown', (event) => {
    // With a modifier the keys are the browser's: its own zoom, back and forward.
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const zooms = [0, 1, 2, 4];
    const at = zooms.indexOf(currentZoom());
    let next = null;
    if (event.key === '+' || event.key === '=') next = zooms[Math.min(at + 1, zooms.length - 1)];
    if (event.key === '-') next = zooms[Math.max(at - 1, 0)];
    if (next !== null) {
      document.querySelector(`input[name=zoom][value="${next}"]`).checked = true;
      setZoom(next);
      // The radio buttons say a zoom chosen with them; one from here needs saying.
      showStatus(next === 0 ? 'Zoom: fit' : `Zoom ${next}x`);
      event.preventDefault();
      return;
    }
    const step = steps[event.key];
    // A fitted screen has nowhere to move: the arrows scroll the page as usual.
    if (!step || currentZoom() === 0) return;
    const distance = event.shiftKey ? viewport.clientWidth / 2 : 40;
    viewport.scrollBy(step[0] * distance, step[1] * distance);
    event.preventDefault();
  });
  for (const input of document.querySelectorAll('input[name=zoom]')) {
    input.addEventListener('change', () => setZoom(currentZoom()));
  }
  // The browser's own zoom, or a move to another display, changes the display's pixel size.
  window.addEventListener('resize', () => {
    if (currentZoom() > 0) setZoom(currentZoom());
  });
  $('compare').addEventListener('input', () => {
    comparedAt = Number($('compare').value);
    updateComparison();
  });
}

// Files dropped anywhere on the page open as chosen ones do.
function listenForDrops() {
  let depth = 0;
  const carriesFiles = (event) => [...(event.dataTransfer?.types ?? [])].includes('Files');
  document.addEventListener('dragenter', (event) => {
    if (!carriesFiles(event)) return;
    depth++;
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => {
    depth = Math.max(depth - 1, 0);
    if (depth === 0) document.body.classList.remove('dragging');
  });
  document.addEventListener('dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', (event) => {
    depth = 0;
    document.body.classList.remove('dragging');
    if (!carriesFiles(event)) return;
    event.preventDefault();
    openFiles(event.dataTransfer.files);
  });
}

function listen() {
  $('file').addEventListener('change', (event) => {
    const files = [...event.target.files];
    // Lets the same file be chosen again after it has changed on disk.
    event.target.value = '';
    openFiles(files);
  });
  const controls = '.controls input:not([type=file]), .controls select';
  for (const control of document.querySelectorAll(controls)) {
    control.addEventListener('change', async () => {
      // An open still reading draws with the choices as they are when it is read.
      if (reading) {
        updateDownloads();
        return;
      }
      if ((await redraw()) && opened && !opening) setState('drawn');
    });
  }

  listenForDrops();
  listenToViewport();

  $('saveLogo').addEventListener('click', () => save('.lgo'));
  $('saveBitmap').addEventListener('click', () => save('.bmp'));
  for (const button of $('dumpButtons').querySelectorAll('button')) {
    button.addEventListener('click', () => save(`.vr${button.dataset.plane}`));
  }
  $('saveDumps').addEventListener('click', () => save('.vr0', '.vr1', '.vr2', '.vr3'));
}

try {
  const { constants } = await startWorker();
  sizes = constants;
  showSizes(constants);
  buildControls(constants);
  listen();
  updateDownloads();
  showStatus('');
  setState('ready');
  ask('warmUp').catch(() => {});
} catch (error) {
  fail(error.message || String(error));
}
