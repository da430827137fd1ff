// The choices a logo is made with: read as the record the core takes, and put away while a logo
// opened as it is, which has its colours and placement already, is open. The record's fields are
// the controls' own: a group of radio buttons by its name, a check box or a list by its id, each
// as the core named them. A new control in the choices needs nothing here.
import { $ } from './page.js';

function controls() {
  return $('choices').querySelectorAll('input, select');
}

function field(control) {
  return control.type === 'radio' ? control.name : control.id;
}

function valueOf(control) {
  return control.type === 'checkbox' ? control.checked : control.value;
}

// The choices are kept between visits, in the browser only.
const KEPT = 'tarnwick-choices';
let defaults = null;

// Sets the controls to `record`, where each value is one they offer.
function setChoices(record) {
  for (const control of controls()) {
    if (!(field(control) in record)) continue;
    const wanted = record[field(control)];
    if (control.type === 'checkbox') {
      control.checked = wanted === true;
    } else if (control.type === 'radio') {
      if (String(wanted) === control.value) control.checked = true;
    } else if ([...control.options].some((o) => o.value === wanted)) {
      control.value = wanted;
    }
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
  const record = {};
  for (const control of controls()) {
    if (control.type !== 'radio' || control.checked) record[field(control)] = valueOf(control);
  }
  return record;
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
  const lists = $('choices').querySelectorAll('select');
  for (const fieldset of $('choices').querySelectorAll('fieldset')) fieldset.disabled = locked;
  for (const list of lists) {
    list.disabled = locked;
    list.closest('.field').classList.toggle('disabled', locked);
  }
  $('defaults').disabled = locked;
  if (locked) {
    putAway = {
      choices: choices(),
      checked: [...inputs].filter((i) => i.checked),
      lists: [...lists].map((list) => [list, list.value]),
    };
    for (const input of inputs) input.checked = false;
    for (const list of lists) list.selectedIndex = -1;
  } else {
    for (const input of putAway.checked) input.checked = true;
    for (const [list, value] of putAway.lists) list.value = value;
    putAway = null;
  }
}
