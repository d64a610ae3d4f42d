// Runs one subcommand of nolda-inspect on a file (or on `input` given on standard input)
// and checks that it behaved: exit status 0, nothing on standard error, valid UTF-8 and
// valid JSON on standard output. Returns { out } or { crash: text }.
import { spawnSync } from 'node:child_process';

export function runInspect(inspect, subcommand, file, input) {
  const args = [subcommand, input === undefined ? file : '-'];
  const run = spawnSync(inspect, args, { input, maxBuffer: 1 << 30 });
  const stderr = (run.stderr ? run.stderr.toString('utf8') : '').trim();
  if (run.error) return { crash: `could not run ${inspect}: ${run.error.message}` };
  if (run.signal) return { crash: `killed by ${run.signal}\n${stderr}` };
  if (run.status !== 0) return { crash: `exit status ${run.status}\n${stderr}` };
  if (stderr) return { crash: `wrote to standard error:\n${stderr}` };
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(run.stdout);
  } catch {
    return { crash: 'printed text that is not valid UTF-8' };
  }
  try {
    return { out: JSON.parse(text) };
  } catch (e) {
    return { crash: `printed no valid JSON: ${e.message}` };
  }
}
