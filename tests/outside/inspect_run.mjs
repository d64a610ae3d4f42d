// Runs one subcommand of nolda-inspect on a file (or on `input` given on standard input)
// and checks that it behaved: exit status 0, nothing on standard error, valid UTF-8 and
// valid JSON on standard output. Returns { out } or { crash: text }.
import { spawn, spawnSync } from 'node:child_process';

// What a finished run gave: { out } with the parsed JSON, or { crash } saying what went wrong.
function judge(inspect, { error, signal, status, stdout, stderr }) {
  const err = (stderr ? stderr.toString('utf8') : '').trim();
  if (error) return { crash: `could not run ${inspect}: ${error.message}` };
  if (signal) return { crash: `killed by ${signal}\n${err}` };
  if (status !== 0) return { crash: `exit status ${status}\n${err}` };
  if (err) return { crash: `wrote to standard error:\n${err}` };
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(stdout);
  } catch {
    return { crash: 'printed text that is not valid UTF-8' };
  }
  try {
    return { out: JSON.parse(text) };
  } catch (e) {
    return { crash: `printed no valid JSON: ${e.message}` };
  }
}

// `extra` are the subcommand's arguments after its input.
export function runInspect(inspect, subcommand, file, input, extra = []) {
  const args = [subcommand, input === undefined ? file : '-', ...extra];
  const run = spawnSync(inspect, args, { input, maxBuffer: 1 << 30 });
  return judge(inspect, run);
}

// The same without blocking, so several runs can go at once: resolves to { out } or { crash }.
export function runInspectAsync(inspect, subcommand, file, input, extra = []) {
  const args = [subcommand, input === undefined ? file : '-', ...extra];
  return new Promise((resolve) => {
    const child = spawn(inspect, args);
    const stdout = [];
    const stderr = [];
    let error;
    child.stdout.on('data', (d) => stdout.push(d));
    child.stderr.on('data', (d) => stderr.push(d));
    child.on('error', (e) => {
      error = e;
    });
    child.stdin.on('error', () => {});  // a tool that exits early is reported by its status
    child.on('close', (status, signal) => {
      resolve(judge(inspect, {
        error, signal, status, stdout: Buffer.concat(stdout), stderr: Buffer.concat(stderr),
      }));
    });
    child.stdin.end(input);
  });
}
