// The page: moves pixels and bytes between the browser and the core, and draws. Every decision
// about the logo itself is the core's, so the files equal what the programs write. The core runs
// in a worker of its own so that no picture, however large, stops the page from answering.
import { listenToComparison } from './page/compare.js';
import { fail } from './page/compose.js';
import { restoreChoices } from './page/choices.js';
import { buildControls, listenToControls } from './page/controls.js';
import { ask, startCore } from './page/core.js';
import { listenForFiles } from './page/drops.js';
import { listenToDownloads, updateDownloads } from './page/downloads.js';
import { keepLayout } from './page/layout.js';
import { page, setState, showStatus } from './page/page.js';
import { showSizes } from './page/screen.js';
import { listenToZoom } from './page/zoom.js';

try {
  const { constants } = await startCore(fail);
  page.constants = constants;
  showSizes(constants);
  keepLayout();
  buildControls(constants);
  restoreChoices();
  listenForFiles();
  listenToControls();
  listenToZoom();
  listenToComparison();
  listenToDownloads();
  updateDownloads();
  showStatus('');
  setState('ready');
  ask('warmUp').catch(() => {});
} catch (error) {
  fail(error.message || String(error));
}

// Served, the page keeps its files to open again without a network; as one file it has them.
if ('serviceWorker' in navigator && location.protocol.startsWith('http')
    && !document.getElementById('tarnwick-worker')) {
  navigator.serviceWorker.register('service-worker.js').catch(() => {});
}
