// The check in the page: velkor-sim check's plan, its runs spread over several workers (each
// with its own module instance, as there is no fork in a page), and the report made in the
// first of them from every run's result, in run order. However the runs were spread, the
// report is the one velkor-sim check writes.
import { Runner } from './runner.js';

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
    // Chunks of a few runs, handed to whichever worker is free: about eight per worker.
    const chunk = Math.max(1, Math.min(16, Math.ceil(total / (runners.length * 8))));
    const results = [];
    let next = 0;
    let done = 0;
    let failure = null;
    await Promise.all(runners.map(async (runner) => {
      while (next < total && !failure && !current.stopped) {
        const first = next;
        const count = Math.min(chunk, total - first);
        next += count;
        const answer = await runner.ask({ kind: 'check-runs', first, count });
        if (answer.status !== 0) {
          failure ??= answer.failure ?? `runs ${first + 1} to ${first + count} were not made`;
          return;
        }
        results[first / chunk] = answer.results;
        done += count;
        if (!current.stopped) onProgress(done, total);
      }
    }));
    if (current.stopped) return { status: -1, failure: 'stopped' };
    if (failure) return { status: -1, failure };
    const joined = new Uint8Array(results.reduce((size, bytes) => size + bytes.length, 0));
    let at = 0;
    for (const bytes of results) {
      joined.set(bytes, at);
      at += bytes.length;
    }
    const report = await runners[0].ask({ kind: 'check-report', results: joined.buffer },
                                        [joined.buffer]);
    if (current.stopped) return { status: -1, failure: 'stopped' };
    return { ...report, runs: total, grid: plans[0].result.grid };
  }
}
