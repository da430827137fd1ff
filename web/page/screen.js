// Drawing: the boot screen, and under it the same screen with the picture in its own colours,
// which the comparison shows through the part of the boot screen it cuts away.
import { $, page } from './page.js';

const canvas = $('canvas');
const context = canvas.getContext('2d');
const pictureContext = $('picture').getContext('2d');

// The screen's size is the core's to say, so the page holds no second copy of it.
export function showSizes({ screenWidth, screenLines, logoLines, fullScreenLines }) {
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

export function drawScreen({ screen, picture, facts }) {
  const { screenWidth, screenLines, logoLines } = page.sizes;
  const pixels = (bytes) => new ImageData(new Uint8ClampedArray(bytes), screenWidth, screenLines);
  context.putImageData(pixels(screen), 0, 0);
  if (picture) pictureContext.putImageData(pixels(picture), 0, 0);
  $('unused').hidden = facts.lines !== logoLines;
  $('empty').hidden = true;
}

// Where the user put the comparison: kept while a logo is open, as the slider then stands at the
// boot screen only, which is all there is to see.
let comparedAt = 0;

export function compareAt(value) {
  comparedAt = value;
  updateComparison();
}

// The comparison needs the picture behind the screen, which only a picture has.
export function updateComparison() {
  const compare = $('compare');
  const picture = page.opened?.kind === 'picture' && !page.opening;
  compare.disabled = !picture;
  compare.value = String(picture ? comparedAt : 0);
  let why = '';
  if (!picture) {
    why = page.opened?.kind === 'logo' && !page.opening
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

export function listenToComparison() {
  $('compare').addEventListener('input', () => compareAt(Number($('compare').value)));
}
