// The choices' controls, built from the core's table of options, and what a change of them does.
import { backToDefaults, keepChoices, putAwayChoices } from './choices.js';
import { redraw } from './compose.js';
import { updateDownloads } from './downloads.js';
import { $, page, setState } from './page.js';

// A control's choices are described by the core, from the options' table: each box holds its
// controls, each named as the record of choices names it and set to the default.
function describedBox(box) {
  box.setAttribute('aria-describedby', 'choicesWhy');
  return box;
}

function buildRadios(group, { name, values, default: chosen }) {
  for (const { value, label } of values) {
    const choice = document.createElement('label');
    const input = document.createElement('input');
    input.type = 'radio';
    input.name = name;
    input.value = value;
    input.checked = value === chosen;
    choice.append(input, ` ${label}`);
    group.append(choice);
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

// The 16 colours, each value the colour of its index.
function buildSwatches(group, { name, values, default: chosen }, colours, colourNames) {
  group.classList.add('swatches');
  for (const { value } of values) {
    const rgb = colours[Number(value)];
    const words = `${value} ${colourNames[Number(value)]}`;
    const label = document.createElement('label');
    label.className = 'swatch';
    label.title = words;
    const input = document.createElement('input');
    input.type = 'radio';
    input.name = name;
    input.value = value;
    input.checked = value === chosen;
    input.setAttribute('aria-label', words);
    const face = document.createElement('span');
    face.textContent = value;
    face.setAttribute('aria-hidden', 'true');
    face.style.background = `#${rgb.toString(16).padStart(6, '0')}`;
    face.style.color = readableOn(rgb);
    label.append(input, face);
    group.append(label);
  }
}

function buildCheckBox(group, { name, label, default: chosen }) {
  const choice = document.createElement('label');
  const input = document.createElement('input');
  input.type = 'checkbox';
  input.id = name;
  input.checked = chosen !== '';
  choice.append(input, ` ${label}`);
  group.append(choice);
}

function buildList({ name, label, values, default: chosen }) {
  const field = document.createElement('div');
  field.className = 'field';
  const words = document.createElement('label');
  words.htmlFor = name;
  words.textContent = label;
  const list = describedBox(document.createElement('select'));
  list.id = name;
  for (const { value, label: text } of values) list.append(new Option(text, value));
  list.value = chosen;
  field.append(words, ' ', list);
  return field;
}

// The choice the comparison sets another value of, as what it can set beside the boot screen.
function buildComparisons(choices, compareChoice) {
  for (const box of choices) {
    for (const { name, values } of box.controls) {
      if (name !== compareChoice) continue;
      for (const { value } of values) {
        $('compareWith').append(new Option(`the screen with ${value}`, value));
      }
    }
  }
}

export function buildControls({ choices, colours, colourNames, compareChoice }) {
  const before = $('defaults').parentElement;
  for (const box of choices) {
    const [first] = box.controls;
    if (first.control === 'list') {
      $('choices').insertBefore(buildList(first), before);
      continue;
    }
    const group = describedBox(document.createElement('fieldset'));
    group.id = box.id;
    const legend = document.createElement('legend');
    legend.textContent = box.legend;
    group.append(legend);
    for (const control of box.controls) {
      if (control.control === 'swatches') buildSwatches(group, control, colours, colourNames);
      else if (control.control === 'radios') buildRadios(group, control);
      else buildCheckBox(group, control);
    }
    $('choices').insertBefore(group, before);
  }
  buildComparisons(choices, compareChoice);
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
