// The scenario in the page's address, so that a link reproduces it: "#n=FILE&s=TEXT", the
// text deflated by the browser's own compression and written in base64url. What comes in
// from an address is untrusted: the name is reduced to a plain file name, the text is
// only ever text, and a text that inflates beyond a limit is refused.
const MAX_TEXT_BYTES = 1 << 20;

function toBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

async function collect(stream, limit) {
  const reader = stream.getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > limit) {
      await reader.cancel();
      throw new Error('the scenario in the address is too large');
    }
    chunks.push(value);
  }
  const joined = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    joined.set(chunk, at);
    at += chunk.length;
  }
  return joined;
}

export function safeName(name) {
  const plain = String(name ?? '').replace(/[^A-Za-z0-9._-]/g, '').replace(/^\.+/, '')
    .slice(0, 64);
  if (plain === '') return 'scenario.toml';
  return plain.endsWith('.toml') ? plain : `${plain}.toml`;
}

// file: the file the scenario came from, or null (it is then named from its title).
export async function addressFor(file, text) {
  const deflated = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  const bytes = await collect(deflated, Infinity);
  const named = file ? `n=${encodeURIComponent(safeName(file))}&` : '';
  return `#${named}s=${toBase64Url(bytes)}`;
}

// The scenario in an address's fragment, {file, text}, or null when it holds none.
export async function scenarioFromAddress(hash) {
  const fields = new URLSearchParams(hash.replace(/^#/, ''));
  const packed = fields.get('s');
  if (!packed) return null;
  const inflated = new Blob([fromBase64Url(packed)]).stream()
    .pipeThrough(new DecompressionStream('deflate-raw'));
  const bytes = await collect(inflated, MAX_TEXT_BYTES);
  return { file: fields.get('n') ? safeName(fields.get('n')) : null,
           text: new TextDecoder('utf-8', { fatal: true }).decode(bytes) };
}
