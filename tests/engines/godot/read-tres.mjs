// Reads Godot's text resources (.tres) as Godot's documentation of the format describes them,
// in Godot 4's text (format=3) and Godot 3's (format=2): a file of sections, each a tag
// ("[name key=value ...]") and "key = value" properties, the values in Godot's variant syntax
// (strings with \-escapes, &"StringName"s, numbers, true/false/null, constructors such as
// Rect2(...) and ExtResource(...), arrays and dictionaries). Throws on anything else.

class Reader {
  constructor(text) {
    this.text = text;
    this.at = 0;
  }

  fail(what) {
    const line = this.text.slice(0, this.at).split('\n').length;
    throw new Error(`line ${line}: ${what}`);
  }

  blanks() {
    while (this.at < this.text.length && /\s/.test(this.text[this.at])) this.at++;
  }

  peek() {
    this.blanks();
    return this.text[this.at];
  }

  expect(c) {
    if (this.peek() !== c) this.fail(`expected '${c}', found '${this.text[this.at]}'`);
    this.at++;
  }

  word() {
    this.blanks();
    const m = /^[A-Za-z_][A-Za-z0-9_/]*/.exec(this.text.slice(this.at));
    if (!m) this.fail('expected a name');
    this.at += m[0].length;
    return m[0];
  }

  string() {
    this.expect('"');
    const escapes = { b: '\b', t: '\t', n: '\n', f: '\f', r: '\r' };
    let bytes = '';
    for (;;) {
      if (this.at >= this.text.length) this.fail('unterminated string');
      const c = this.text[this.at++];
      if (c === '"') return bytes;
      if (c !== '\\') {
        bytes += c;
        continue;
      }
      const next = this.text[this.at++];
      if (next === 'u') {
        const hex = this.text.slice(this.at, this.at + 4);
        if (!/^[0-9a-fA-F]{4}$/.test(hex)) this.fail('bad \\u escape');
        bytes += String.fromCharCode(parseInt(hex, 16));
        this.at += 4;
      } else {
        bytes += escapes[next] ?? next;
      }
    }
  }

  // A list of values up to `close`, separated by `,`.
  list(close, item) {
    const items = [];
    if (this.peek() === close) {
      this.at++;
      return items;
    }
    for (;;) {
      items.push(item());
      const c = this.peek();
      this.at++;
      if (c === close) return items;
      if (c !== ',') this.fail(`expected ',' or '${close}'`);
    }
  }

  value() {
    const c = this.peek();
    if (c === '"') return this.string();
    if (c === '&') {
      this.at++;
      return { stringName: this.string() };
    }
    if (c === '[') {
      this.at++;
      return this.list(']', () => this.value());
    }
    if (c === '{') {
      this.at++;
      const entries = this.list('}', () => {
        const key = this.string();
        this.expect(':');
        return [key, this.value()];
      });
      return Object.fromEntries(entries);
    }
    const number = /^-?[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?/.exec(this.text.slice(this.at));
    if (number) {
      this.at += number[0].length;
      return { number: Number(number[0]), float: number[0].includes('.') };
    }
    const name = this.word();
    if (name === 'true' || name === 'false') return name === 'true';
    if (name === 'null') return null;
    this.expect('(');
    return { type: name, args: this.list(')', () => this.value()) };
  }

  // "[name key=value ...]"
  tag() {
    this.expect('[');
    const tag = { name: this.word(), attributes: {} };
    while (this.peek() !== ']') {
      const key = this.word();
      this.expect('=');
      tag.attributes[key] = this.value();
    }
    this.at++;
    return tag;
  }
}

/// The sections of `text`: [{tag: {name, attributes}, properties: {key: value}}].
export function readTres(text) {
  const reader = new Reader(text);
  const sections = [];
  while (reader.peek() !== undefined) {
    if (reader.peek() === '[') {
      sections.push({ tag: reader.tag(), properties: {} });
      continue;
    }
    if (sections.length === 0) reader.fail('a property before any section');
    const key = reader.word();
    reader.expect('=');
    sections.at(-1).properties[key] = reader.value();
  }
  return sections;
}
