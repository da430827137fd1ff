// The choices a logo is made with: read as the record the core takes, and put away while a logo
// opened as it is, which has its colours and placement already, is open.
import { $ } from './page.js';

// The choices are kept between visits, in the browser only.
const KEPT = 'tarnwick-choices';
let defaults = null;

// Sets the controls to `record`, where each value is one they offer.
function setChoices(record) {
  const pick = (name, value) => {
    const input = document.querySelector(`input[name=${name}][value="${CSS.escape(String(value))}"]`);
    if (input) input.checked = true;
  };
  pick('background', record.background);
  pick('hAlign', record.hAlign);
  pick('vAlign', record.vAlign);
  $('fullScreen').checked = record.fullScreen === true;
  $('enlarge').checked = record.enlarge === true;
  if ([...$('dither').options].some((o) => o.value === record.dither)) {
    $('dither').value = record.dither;
  }
}

// The last visit's choices, once the controls are built; what they were built with is the
// defaults.
export function restoreChoices() {
  defaults = choices();
  try {
    setChoices(JSON.parse(localStorage.getItem(KEPT) ?? '{}'));
  } catch {
    // Kept by another version, or storage refused: the defaults stay.
  }
}

export function keepChoices() {
  if (putAway) return;
  try {
    localStorage.setItem(KEPT, JSON.stringify(choices()));
  } catch {
    // A browser that keeps nothing still works; it only forgets.
  }
}

export function backToDefaults() {
  setChoices(defaults);
  keepChoices();
}

// What was chosen before a logo was opened, to come back as it was for the next picture.
let putAway = null;

export function choices() {
  if (putAway) return putAway.choices;
  return {
    background: Number(document.querySelector('input[name=background]:checked').value),
    hAlign: document.querySelector('input[name=hAlign]:checked').value,
    vAlign: document.querySelector('input[name=vAlign]:checked').value,
    fullScreen: $('fullScreen').checked,
    enlarge: $('enlarge').checked,
    dither: $('dither').value,
  };
}

// While a logo is open the choices are not its own, and stay as they were.
export function putAwayChoices() {
  return putAway !== null;
}

export function lockChoices(locked, name = '') {
  const why = $('choicesWhy');
  why.hidden = !locked;
  why.textContent = locked
    ? `These choices make a logo from a picture: ${name} is a logo opened as it is, so its ` +
      'colours and placement stay as they are. Open a picture to use them.'
    : '';
  if (locked === (putAway !== null)) return;
  const inputs = $('choices').querySelectorAll('input');
  for (const fieldset of $('choices').querySelectorAll('fieldset')) fieldset.disabled = locked;
  $('dither').disabled = locked;
  $('defaults').disabled = locked;
  $('dither').closest('.field').classList.toggle('disabled', locked);
  if (locked) {
    putAway = {
      choices: choices(),
      checked: [...inputs].filter((i) => i.checked),
      dither: $('dither').value,
    };
    for (const input of inputs) input.checked = false;
    $('dither').selectedIndex = -1;
  } else {
    for (const input of putAway.checked) input.checked = true;
    $('dither').value = putAway.dither;
    putAway = null;
  }
}
