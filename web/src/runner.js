// A Web Worker that runs velkor-sim's WebAssembly module, asked one request at a time;
// answers come back by request number. A worker whose module failed, or that takes too
// long over a request, is ended and a new one started.
export const RUN_LIMIT_MS = 30000;

export class Runner {
  constructor(script) {
    this.script = script;
    this.waiting = new Map();
    this.next = 1;
    this.start();
  }

  start() {
    this.worker = new Worker(this.script);
    this.worker.onmessage = (event) => {
      const waiting = this.waiting.get(event.data.id);
      this.waiting.delete(event.data.id);
      if (!waiting) return;
      clearTimeout(waiting.timer);
      if (event.data.status === -1) this.restart();
      waiting.resolve(event.data);
    };
  }

  restart(failure = 'the simulator was restarted') {
    this.stop(failure);
    this.start();
  }

  // Ends the worker; what waits is answered with the failure given.
  stop(failure = 'stopped') {
    this.worker.terminate();
    for (const [id, waiting] of this.waiting) {
      clearTimeout(waiting.timer);
      waiting.resolve({ id, status: -1, failure });
    }
    this.waiting.clear();
  }

  // transfer: buffers of the request handed to the worker rather than copied; limitMs: how
  // long the request may take before the worker is taken for stuck.
  ask(request, transfer = [], limitMs = RUN_LIMIT_MS) {
    const id = this.next++;
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        this.waiting.delete(id);
        resolve({ id, status: -1, tookTooLong: true,
                  failure: `the simulator took more than ${limitMs / 1000} s and was stopped` });
        this.restart();
      }, limitMs);
      this.waiting.set(id, { resolve, timer });
      this.worker.postMessage({ id, ...request }, transfer);
    });
  }
}
