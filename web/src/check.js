// The check in the page: velkor-sim check's plan, its runs spread over several workers (each
// with its own module instance, as there is no fork in a page), and the report made in the
// first of them from every run's result, in run order. However the runs were spread, the
// report is the one velkor-sim check writes.
import { Runner } from './runner.js';

// About this long per chunk of runs, so that the progress moves and the answers come often;
// a chunk starts at one run and at most doubles.
const CHUNK_MS = 250;
const MOST_RUNS_PER_CHUNK = 64;
// A chunk, or the report with its worst runs made again, is given up after this long: a run
// of the longest time a run may take, at the smallest frame step, takes minutes.
const CHUNK_LIMIT_MS = 10 * 60 * 1000;

// Workers for the runs: one per core the browser tells of, two to four.
function workerCount() {
  return Math.min(Math.max(navigator.hardwareConcurrency || 2, 2), 4);
}

export class CheckPool {
  constructor(script) {
    this.script = script;
    this.runners = [];
    this.current = null;
  }

  get size() {
    return this.runners.length || workerCount();
  }

  // Stops the check that is going, if any: its workers end, and start anew when needed.
  stop() {
    if (!this.current) return;
    this.current.stopped = true;
    for (const runner of this.runners) runner.stop();
    this.runners = [];
  }

  // Checks the text: onProgress(done, total) after each chunk of runs. Gives
  // {status: 0, runs, grid, result, reportText, reportMarkdown, reportJson, envelope},
  // {status: 2, result} for a refused scenario, or {status: 3 or -1, failure}.
  async check(text, name, onProgress) {
    this.stop();
    if (this.runners.length === 0) {
      this.runners = Array.from({ length: workerCount() }, () => new Runner(this.script));
    }
    const current = { stopped: false };
    this.current = current;
    try {
      return await this.checkWith(this.runners, current, text, name, onProgress);
    } finally {
      if (this.current === current) this.current = null;
    }
  }

  // Run n (from 1) of the last check's grid, made again on its own: {status: 0, account,
  // chart}, or {status: 2} when there is no check to take it from.
  async showRun(n) {
    if (this.runners.length === 0) return { status: 2 };
    return this.runners[0].ask({ kind: 'check-show', run: n }, [], CHUNK_LIMIT_MS);
  }

  // The move that finding n (from 0, in the report's order) of the last check advises, made
  // in the text that was checked: {status: 0, result: {moved, edits}}, {status: 3, result:
  // {refusal}} when it cannot be made safely, or {status: 2} without a check to take it from.
  async fix(n) {
    if (this.runners.length === 0) return { status: 2 };
    return this.runners[0].ask({ kind: 'check-fix', finding: n });
  }

  async checkWith(runners, current, text, name, onProgress) {
    const failed = (answer) => ({ status: answer.status === 2 ? 2 : -1, result: answer.result,
                                  failure: answer.failure ?? 'a worker could not plan the check' });
    // Each worker plans the check for itself: its module instance runs only its own plan.
    const plans = await Promise.all(runners.map((runner) =>
      runner.ask({ kind: 'check-plan', text, name })));
    if (current.stopped) return { status: -1, failure: 'stopped' };
    const refused = plans.find((plan) => plan.status !== 0);
    if (refused) return failed(refused);
    const total = plans[0].result.runs;
    onProgress(0, total);
    // Chunks of runs, handed to whichever worker is free, each sized by how long the
    // worker took over its last one.
    const chunks = [];
    let next = 0;
    let done = 0;
    let failure = null;
    await Promise.all(runners.map(async (runner) => {
      let size = 1;
      while (next < total && !failure && !current.stopped) {
        const first = next;
        const count = Math.min(size, total - first);
        next += count;
        const started = performance.now();
        const answer = await runner.ask({ kind: 'check-runs', first, count }, [], CHUNK_LIMIT_MS);
        if (answer.status !== 0) {
          failure ??= answer.failure ?? `runs ${first + 1} to ${first + count} were not made`;
          return;
        }
        chunks.push({ first, results: answer.results });
        done += count;
        if (!current.stopped) onProgress(done, total);
        const took = Math.max(performance.now() - started, 1);
        size = Math.max(1, Math.min(Math.round(count * CHUNK_MS / took), 2 * count,
                                    MOST_RUNS_PER_CHUNK));
      }
    }));
    if (current.stopped) return { status: -1, failure: 'stopped' };
    if (failure) return { status: -1, failure };
    chunks.sort((a, b) => a.first - b.first);
    const joined = new Uint8Array(chunks.reduce((size, chunk) => size + chunk.results.length, 0));
    let at = 0;
    for (const chunk of chunks) {
      joined.set(chunk.results, at);
      at += chunk.results.length;
    }
    const report = await runners[0].ask({ kind: 'check-report', results: joined.buffer },
                                        [joined.buffer], CHUNK_LIMIT_MS);
    if (current.stopped) return { status: -1, failure: 'stopped' };
    return { ...report, runs: total, grid: plans[0].result.grid };
  }
}
