// Files come in by the file picker, dropped anywhere on the page or pasted, and open alike.
import { openFiles } from './open.js';
import { $ } from './page.js';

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

// A picture copied elsewhere opens by Ctrl+V (or the Edit menu) anywhere on the page.
function listenForPaste() {
  document.addEventListener('paste', (event) => {
    const files = [...(event.clipboardData?.files ?? [])];
    if (files.length === 0) return;
    event.preventDefault();
    openFiles(files);
  });
}

export function listenForFiles() {
  $('file').addEventListener('change', (event) => {
    const files = [...event.target.files];
    // Lets the same file be chosen again after it has changed on disk.
    event.target.value = '';
    openFiles(files);
  });
  listenForDrops();
  listenForPaste();
}
