// Keeping what happens in view. On a narrow screen the screen and its downloads stick to the top
// while the choices scroll under them, with what stands above the screen (the zoom and the
// comparison) scrolled away; the page's own scrolling then stops short of what sticks.
import { $ } from './page.js';

const narrow = window.matchMedia('(max-width: 899px)');

function measure() {
  const part = $('screenPart');
  const above = narrow.matches
    ? $('viewport').getBoundingClientRect().top - part.getBoundingClientRect().top : 0;
  document.documentElement.style.setProperty('--stuck-top', `${-above}px`);
  const stuck = narrow.matches ? part.offsetHeight - above : 0;
  document.documentElement.style.scrollPaddingTop = `${stuck}px`;
}

export function keepLayout() {
  new ResizeObserver(measure).observe($('screenPart'));
  narrow.addEventListener('change', measure);
  measure();
}

// Brings `element` fully into view if any of it is out, moving the page as little as it can.
export function showWhole(element) {
  const box = element.getBoundingClientRect();
  if (box.top >= 0 && box.bottom <= window.innerHeight) return;
  element.scrollIntoView({ block: 'nearest' });
}

// On a phone the screen comes after the button that opens a file; an open brings it into view
// with the downloads below it.
export function showScreenOnPhone() {
  if (!narrow.matches) return;
  // Measured where it would stand unstuck: right under the part that opens a file.
  const top = $('result').previousElementSibling.getBoundingClientRect().bottom + 8;
  if (top >= 0 && top < window.innerHeight / 3) return;
  window.scrollBy(0, top);
}
