// Prints a regular expression for one lower-case word ([a-z]+) that is none
// of the given words. The vocabulary's pattern dialect has no lookaround, so
// "any verb but please or explain" is spelt out as a trie of what may follow
// each prefix of the excluded words; this writes it so nobody has to.
//
// Usage: node tools/quality/word-except.mjs WORD...
// e.g.   node tools/quality/word-except.mjs please explain write compose

const ALPHABET = 'abcdefghijklmnopqrstuvwxyz';

// A character class of the letters not in `taken`, with runs as ranges;
// null when no letter is left.
function classExcept(taken) {
  const rest = [...ALPHABET].filter((c) => !taken.includes(c));
  if (rest.length === 0) return null;
  let out = '';
  for (let i = 0; i < rest.length;) {
    let j = i;
    while (j + 1 < rest.length && rest[j + 1].charCodeAt(0) === rest[j].charCodeAt(0) + 1) ++j;
    out += j === i ? rest[i] : j === i + 1 ? rest[i] + rest[j] : `${rest[i]}-${rest[j]}`;
    i = j + 1;
  }
  return `[${out}]`;
}

export function wordExcept(words) {
  const trie = new Map();
  for (const word of words) {
    if (!/^[a-z]+$/.test(word)) throw new Error(`not a lower-case word: ${word}`);
    let node = trie;
    for (const c of word) {
      if (!node.has(c)) node.set(c, new Map());
      node = node.get(c);
    }
    node.set('$', null);
  }
  // What may follow a prefix that has led to `node`.
  const follow = (node, atStart) => {
    const letters = [...node.keys()].filter((k) => k !== '$').sort();
    const alternatives = [];
    const other = classExcept(letters);
    if (other) alternatives.push(`${other}[a-z]*`);
    for (const c of letters) alternatives.push(c + follow(node.get(c), false));
    const excluded = node.has('$');
    if (alternatives.length === 0) return '[a-z]+';
    const body = alternatives.join('|');
    if (!atStart && !excluded) return `(?:${body})?`; // the word may end here
    return alternatives.length > 1 ? `(?:${body})` : body;
  };
  return follow(trie, true);
}

if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split('/').pop())) {
  const words = process.argv.slice(2);
  if (words.length === 0) {
    console.error('usage: node tools/quality/word-except.mjs WORD...');
    process.exit(2);
  }
  console.log(wordExcept(words));
}
