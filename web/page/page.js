// What the page's parts share: what is open, the screen's sizes as the core gives them, the
// page's state and the lines that say what is going on.
export const $ = (id) => document.getElementById(id);

export const page = {
  // What is open: a picture to make a logo from, or a logo to look at.
  opened: null,  // { kind: 'picture' | 'logo', name, base, commands, facts }
  // While a file is read, changes of choices wait for it; until it is drawn, the downloads do,
  // as the worker may already hold the new file and no longer the old one.
  reading: false,
  opening: false,
  // What the core says of itself: the screen's size, the logo's lines, the choices' controls,
  // the downloads' extensions and its messages.
  constants: null,
};

// Figures for the benchmark, in milliseconds: from a file chosen to its screen drawn, from a
// change to its screen drawn, and the worker's own steps of an open.
export const timings = { open: [], redraw: [], read: [], header: [], compose: [] };
window.tarnwickTimings = timings;

const STAGES = { reading: 'reading', preparing: 'preparing the 16 colours', drawing: 'drawing' };

export function setState(state) {
  document.body.dataset.state = state;
  // On the screen only: the status and message beside it must still be heard while it is busy.
  $('viewport').setAttribute('aria-busy', String(state === 'busy'));
}

// A failure takes the focus, so that it is heard and scrolled into view.
export function showMessage(text) {
  $('message').textContent = text;
  if (text) $('message').focus();
}

export function showStatus(text) {
  $('status').textContent = text;
}

// The stage of an open, by name and number: the steps take very different times, so the bar
// counts steps and promises no time.
export function showStage(names, stage) {
  const order = Object.keys(STAGES);
  const step = order.indexOf(stage) + 1;
  $('progress').value = step;
  showStatus(`Opening ${names}: ${STAGES[stage]} (step ${step} of ${order.length})…`);
}
