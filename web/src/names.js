// What the page calls a scenario, in its downloads, messages and the check's report: the
// file it was opened from (an example, a file, a link that names one), or else a name made
// from its title, or else "scenario".
import { safeName } from './address.js';

export function titleOf(text) {
  return /^title\s*=\s*"((?:[^"\\\n]|\\.)*)"/m.exec(text)?.[1] ?? '';
}

// file: the file name the scenario came from, or null.
export function scenarioName(file, text) {
  if (file) return safeName(file);
  const words = titleOf(text).toLowerCase().normalize('NFKD').replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '').slice(0, 48).replace(/-+$/, '');
  return safeName(words || 'scenario');
}

// A message of the scenario reader without the place it starts with ("NAME:LINE:COLUMN: "),
// which the page shows on its own.
export function withoutPlace(message, line, column) {
  const match = /^[^\n]*?:(\d+):(\d+): /.exec(message);
  if (!match || Number(match[1]) !== line || Number(match[2]) !== column) return message;
  return message.slice(match[0].length);
}
