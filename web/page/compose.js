// Making the screen for the choices as they are, one compose at a time, and what a failure
// leaves: nothing open.
import { choices, lockChoices } from './choices.js';
import { ask } from './core.js';
import { updateDownloads } from './downloads.js';
import { clearScreen, drawScreen } from './screen.js';
import { $, page, setState, showMessage, showStatus, timings } from './page.js';

// Whatever was open is closed, screen, downloads, comparison and command lines alike, so that
// none of them is of a file the core no longer holds.
export function fail(message) {
  page.opened = null;
  // Nothing is open, so no logo holds the choices any more.
  lockChoices(false);
  clearScreen();
  updateDownloads();
  showStatus('');
  setState('error');
  showMessage(message);
  return false;
}

async function composeOnce(onStage) {
  const start = performance.now();
  let drawn;
  try {
    const compareWith = $('compareWith').value;
    drawn = await ask('compose', { choices: choices(), compareWith }, [], onStage);
  } catch (error) {
    const name = page.opened?.name ?? 'The file';
    return fail(`${name} could not be made into a logo, so nothing is open now.\n${error.message}`);
  }
  timings.compose.push(drawn.compose);
  if (page.opened) {
    page.opened.commands = drawn.commands;
    page.opened.facts = drawn.facts;
  }
  // A screen drawn is the answer to whatever failed before it.
  showMessage('');
  drawScreen(drawn);
  updateDownloads();
  timings.redraw.push(performance.now() - start);
  return true;
}

// Choices changed while one compose is out are drawn by a single further one, so quick clicks
// never queue up stale screens. Resolves false after showing why it failed.
let composing = null;
let composeAgain = false;

export function redraw(onStage = null) {
  if (!page.opened) {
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
    } while (ok && composeAgain && page.opened);
    composing = null;
    return ok;
  })();
  return composing;
}

// Resolves once any change of choices being drawn is drawn: false if that failed.
export function drawn() {
  return composing ?? Promise.resolve(true);
}
