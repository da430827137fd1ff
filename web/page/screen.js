// Drawing: the boot screen, and under it the same screen with the picture in its own colours,
// which the comparison shows through the part of the boot screen it cuts away.
import { $, page } from './page.js';

const canvas = $('canvas');
const context = canvas.getContext('2d');
const pictureContext = $('picture').getContext('2d');

// The screen's size is the core's to say, so the page holds no second copy of it.
export function showSizes({ screenWidth, screenLines, logoLines }) {
  for (const target of [canvas, $('picture')]) {
    target.width = screenWidth;
    target.height = screenLines;
  }
  $('stage').style.aspectRatio = `${screenWidth} / ${screenLines}`;
  canvas.setAttribute('aria-label', `The boot screen, ${screenWidth} by ${screenLines}`);
  $('unused').style.top = `${(100 * logoLines) / screenLines}%`;
  $('unusedText').textContent =
    `Lines ${logoLines} to ${screenLines - 1}: not shown by a ${logoLines}-line logo`;
}

export function drawScreen({ screen, picture, facts }) {
  const { screenWidth, screenLines, logoLines } = page.constants;
  const pixels = (bytes) => new ImageData(new Uint8ClampedArray(bytes), screenWidth, screenLines);
  context.putImageData(pixels(screen), 0, 0);
  if (picture) pictureContext.putImageData(pixels(picture), 0, 0);
  $('unused').hidden = facts.lines !== logoLines;
  $('empty').hidden = true;
}

// Nothing open: no screen but the hint of what to open.
export function clearScreen() {
  for (const layer of [context, pictureContext]) {
    layer.clearRect(0, 0, layer.canvas.width, layer.canvas.height);
  }
  $('unused').hidden = true;
  $('empty').hidden = false;
}
