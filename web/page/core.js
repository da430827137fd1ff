// The core's worker and the calls to it. The served page loads the worker beside this script; the
// page as one file carries its source and the WebAssembly inline, as there is nothing beside a
// file opened from a disk. Chromium refuses a module worker from a blob: URL made by a file://
// page, but takes a data: URL.
let worker = null;
let nextId = 0;
const pending = new Map();  // id -> { resolve, reject, onStage }
// Told when the core cannot be loaded at all.
let onFailure = () => {};
// The core's own words for running out of memory, once it has started.
let outOfMemory = '';

export class CoreError extends Error {}

// Starts the core; `failed(reason)` is told if it cannot be loaded or dies while loading.
export function startCore(failed) {
  onFailure = failed;
  const inline = document.getElementById('tarnwick-worker');
  let wasm = null;
  if (inline) {
    const url = `data:text/javascript;charset=utf-8,${encodeURIComponent(inline.textContent)}`;
    worker = new Worker(url, { type: 'module' });
    // Still base64: the worker decodes it, off this thread.
    wasm = document.getElementById('tarnwick-wasm').textContent.trim();
  } else {
    worker = new Worker(new URL('../core-worker.js', import.meta.url), { type: 'module' });
  }
  worker.addEventListener('message', ({ data }) => {
    const call = pending.get(data.id);
    if (!call) return;
    if (data.stage) {
      call.onStage?.(data.stage);
      return;
    }
    pending.delete(data.id);
    if (data.stopped) restartCore();
    if ('error' in data) call.reject(new CoreError(data.error));
    else call.resolve(data.result);
  });
  // A worker that fails to load or dies says so once, for every request still waiting.
  worker.addEventListener('error', (event) => {
    event.preventDefault();
    const reason = `Error: the page's core stopped (${event.message || 'it could not be loaded'})`;
    for (const call of pending.values()) call.reject(new CoreError(reason));
    pending.clear();
    if (document.body.dataset.state === 'loading') onFailure(reason);
  });
  return ask('start', { wasm }).then((started) => {
    outOfMemory = started.constants.outOfMemory;
    return started;
  });
}

// After the core has run out of memory it is of no more use: a fresh one takes its place, with
// nothing open.
function restartCore() {
  worker.terminate();
  for (const call of pending.values()) call.reject(new CoreError(outOfMemory));
  pending.clear();
  startCore(onFailure).catch(() => {});
}

// Answered in the order asked: the worker takes one request at a time.
export function ask(operation, request = {}, transfer = [], onStage = null) {
  const id = ++nextId;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject, onStage });
    worker.postMessage({ id, operation, ...request }, transfer);
  });
}
