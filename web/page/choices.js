// The choices a logo is made with: read as the record the core takes, and put away while a logo
// opened as it is, which has its colours and placement already, is open.
import { $ } from './page.js';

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
