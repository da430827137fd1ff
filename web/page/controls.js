// The choices' controls, built from the core's tables, and what a change of them does.
import { backToDefaults, keepChoices, putAwayChoices } from './choices.js';
import { redraw } from './compose.js';
import { updateDownloads } from './downloads.js';
import { $, page, setState } from './page.js';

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

// The colour reductions as the core's table has them, its default first; and again as what the
// comparison can set beside the boot screen.
function buildDitherChoices(methods) {
  for (const { name, help } of methods) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = `${name} (${help})`;
    $('dither').append(option);
    $('compareWith').append(new Option(`the screen with ${name}`, name));
  }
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

export function buildControls({ colours, colourNames, hAlign, vAlign, dither }) {
  buildSwatches(colours, colourNames);
  buildAlignments($('hAligns'), 'hAlign', hAlign);
  buildAlignments($('vAligns'), 'vAlign', vAlign);
  buildDitherChoices(dither);
}

async function changed() {
  keepChoices();
  // An open still reading draws with the choices as they are when it is read.
  if (page.reading) {
    updateDownloads();
    return;
  }
  if ((await redraw()) && page.opened && !page.opening) setState('drawn');
}

// Each change draws the screen anew.
export function listenToControls() {
  const controls = '.controls input:not([type=file]), .controls select';
  for (const control of document.querySelectorAll(controls)) {
    control.addEventListener('change', changed);
  }
  // Not a choice of the logo's: it changes only what is drawn beside it.
  $('compareWith').addEventListener('change', changed);
  $('defaults').addEventListener('click', () => {
    if (putAwayChoices()) return;
    backToDefaults();
    changed();
  });
}
