// Quality report for the shipped vocabulary: runs tavrin-compress over the
// public prompt corpus and our own fixtures, and measures what matters to a
// user: o200k tokens saved, words damaged, negations and numbers lost, and
// protected material (code, URLs, paths, e-mail) kept byte for byte.
//
// Usage: node tools/quality/report.mjs --compress BIN --config FILE
//          --corpus FILE.jsonl --fixtures FILE.jsonl [--tokenizer DIR]
//          [--out REPORT.md] [--dump OUTPUTS.jsonl] [--check]
// With --check the exit status is 1 when any word is damaged, any negation,
// number or constraint word is lost, any protected fixture span is not kept
// exactly, or a fixture's own expectations fail (keep_words, drop_words,
// removed, max_ratio).
// --dump writes every input with its output, for reading them side by side.
// Savings are reported, never asserted.
import { readFileSync, writeFileSync } from 'node:fs';
import { spawn } from 'node:child_process';
import { availableParallelism } from 'node:os';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

function parseArgs(argv) {
  const opts = { check: false, tokenizer: resolve('../shared/tools/tokens') };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const next = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--compress') opts.compress = next();
    else if (a === '--config') opts.config = next();
    else if (a === '--corpus') opts.corpus = next();
    else if (a === '--fixtures') opts.fixtures = next();
    else if (a === '--tokenizer') opts.tokenizer = next();
    else if (a === '--out') opts.out = next();
    else if (a === '--dump') opts.dump = next();
    else if (a === '--check') opts.check = true;
    else throw new Error(`unknown argument ${a}`);
  }
  for (const k of ['compress', 'config', 'corpus']) {
    if (!opts[k]) throw new Error(`--${k} is required`);
  }
  return opts;
}

const readJsonl = (file) =>
  readFileSync(file, 'utf8').split('\n').filter((l) => l.trim() !== '').map((l, i) => {
    try { return JSON.parse(l); } catch (e) { throw new Error(`${file}:${i + 1}: ${e.message}`); }
  });

// A word: letters, digits and marks, with inner apostrophes ("don't").
const WORD = /[\p{L}\p{N}\p{M}]+(?:['’][\p{L}\p{N}\p{M}]+)*/gu;
const words = (text) => (text.match(WORD) || []).map((w) => w.toLowerCase());

const NEGATIONS = new Set(['not', 'no', 'never', 'nor', 'none', 'nothing', 'nobody',
  'nowhere', 'neither', 'without', 'cannot']);
const isNegation = (w) => NEGATIONS.has(w) || /n['’]t$/.test(w);
const NUMBER = /\p{N}+(?:[.,]\p{N}+)*/gu;
// Words that bound what is asked: dropping one leaves a damage-free text
// that asks for something else ("not very good" -> "not good", "only the
// code" -> "the code", "at least 3" -> "3").
const CONSTRAINTS = new Set(['only', 'exactly', 'least', 'most', 'very', 'quite',
  'every', 'always', 'must', 'few', 'little', 'more', 'less', 'both', 'either',
  'simply', 'honestly', 'literally']);
// A footnote mark of pasted encyclopedia text ("retired.[1]", "city,[4][5]")
// refers to a reference list the prompt does not carry; it is not a number
// of the request. The shipped vocabulary drops such marks after punctuation
// (not after a closing parenthesis, where "f()[0]" is code), so the number
// count leaves exactly those out.
const FOOTNOTE = /([.,;:"”’])(?:\[\p{N}{1,3}\])+/gu;
const numbers = (text) => text.replace(FOOTNOTE, '$1').match(NUMBER) || [];

function multiset(list) {
  const m = new Map();
  for (const x of list) m.set(x, (m.get(x) || 0) + 1);
  return m;
}

// Words a configured replacement may put into the text.
function insertedWords(config) {
  const out = new Set();
  const addPairs = (pairs) => { for (const p of pairs || []) for (const w of words(p[1])) out.add(w); };
  addPairs(config.phrase_shortener?.replacements);
  addPairs(config.nlp_cleaner?.expletive_constructions);
  const re = config.rule_engine || {};
  addPairs(re.paired_adjective_rule?.common_pairs);
  addPairs(re.paired_adverb_rule?.common_pairs);
  addPairs(re.question_to_imperative?.patterns);
  return out;
}

function compress(opts, text) {
  return new Promise((resolveRun, reject) => {
    const child = spawn(opts.compress, ['--config', opts.config]);
    const out = [];
    const err = [];
    child.stdout.on('data', (d) => out.push(d));
    child.stderr.on('data', (d) => err.push(d));
    child.on('error', reject);
    child.on('close', (status) => {
      if (status !== 0) {
        reject(new Error(`tavrin-compress exited ${status}: ${Buffer.concat(err).toString()}`));
      } else {
        resolveRun(Buffer.concat(out).toString('utf8'));
      }
    });
    child.stdin.end(text);
  });
}

// Runs the compressor over every record, a few processes at a time.
async function compressAll(opts, records) {
  const outputs = new Array(records.length);
  let next = 0;
  const worker = async () => {
    while (next < records.length) {
      const i = next++;
      outputs[i] = await compress(opts, records[i].text);
    }
  };
  await Promise.all(Array.from({ length: Math.max(2, availableParallelism()) }, worker));
  return outputs;
}

function analyse(input, output, allowed) {
  const inList = words(input);
  const outList = words(output);
  const inWords = new Set(inList);
  const damaged = outList.filter((w) => !inWords.has(w) && !allowed.has(w));
  const negIn = inList.filter(isNegation).length;
  const negOut = outList.filter(isNegation).length;
  const numsOut = multiset(numbers(output));
  let numbersLost = 0;
  for (const [n, c] of multiset(numbers(input))) {
    numbersLost += Math.max(0, c - (numsOut.get(n) || 0));
  }
  const outCounts = multiset(outList);
  const constraintsLost = [];
  for (const [w, c] of multiset(inList.filter((x) => CONSTRAINTS.has(x)))) {
    if ((outCounts.get(w) || 0) < c) constraintsLost.push(w);
  }
  return { damaged, negationsLost: Math.max(0, negIn - negOut), numbersLost, constraintsLost };
}

async function main() {
  const opts = parseArgs(process.argv.slice(2));
  const tokenizerUrl = pathToFileURL(
    resolve(opts.tokenizer, 'node_modules/gpt-tokenizer/esm/encoding/o200k_base.js')).href;
  const { countTokens } = await import(tokenizerUrl);
  const tokens = (t) => countTokens(t, { disallowedSpecial: new Set() });

  const config = JSON.parse(readFileSync(opts.config, 'utf8'));
  const allowed = insertedWords(config);
  const corpus = readJsonl(opts.corpus);
  const fixtures = opts.fixtures ? readJsonl(opts.fixtures) : [];

  const bySource = new Map();
  const problems = [];
  const results = [];
  const records = [...corpus, ...fixtures.map((f) => ({ ...f, source: 'fixtures' }))];
  const outputs = await compressAll(opts, records);
  records.forEach((rec, i) => {
    const out = outputs[i];
    const before = tokens(rec.text);
    const after = tokens(out);
    const a = analyse(rec.text, out, allowed);
    const s = bySource.get(rec.source) || { prompts: 0, before: 0, after: 0, damaged: 0, negations: 0, numbers: 0 };
    s.prompts++; s.before += before; s.after += after;
    s.damaged += a.damaged.length; s.negations += a.negationsLost; s.numbers += a.numbersLost;
    bySource.set(rec.source, s);
    if (a.damaged.length) problems.push(`${rec.id}: damaged words: ${a.damaged.join(', ')}`);
    if (a.negationsLost) problems.push(`${rec.id}: ${a.negationsLost} negation(s) lost`);
    if (a.numbersLost) problems.push(`${rec.id}: ${a.numbersLost} number(s) lost`);
    if (a.constraintsLost.length) problems.push(`${rec.id}: constraint words lost: ${a.constraintsLost.join(', ')}`);
    for (const span of rec.protected || []) {
      if (!out.includes(span)) problems.push(`${rec.id}: protected text not kept: ${JSON.stringify(span)}`);
    }
    // Fixtures may also say what the request must still contain, which words
    // and texts must be gone, and how much shorter it must at least become.
    const outWords = new Set(words(out));
    for (const w of rec.keep_words || []) {
      if (!outWords.has(w.toLowerCase())) problems.push(`${rec.id}: word lost: ${w}`);
    }
    for (const w of rec.drop_words || []) {
      if (outWords.has(w.toLowerCase())) problems.push(`${rec.id}: word not removed: ${w}`);
    }
    for (const text of rec.removed || []) {
      if (out.includes(text)) problems.push(`${rec.id}: text not removed: ${JSON.stringify(text)}`);
    }
    if (rec.max_ratio !== undefined && after > rec.max_ratio * before) {
      problems.push(`${rec.id}: ${before} -> ${after} tokens, more than ${rec.max_ratio} of the input`);
    }
    results.push({ rec, out, before, after });
  });

  const pct = (s) => (s.before ? (100 * (s.before - s.after) / s.before).toFixed(1) : '0.0');
  const lines = [];
  lines.push('| source | prompts | o200k tokens before | after | saved | damaged words | negations lost | numbers lost |');
  lines.push('|---|---:|---:|---:|---:|---:|---:|---:|');
  const total = { prompts: 0, before: 0, after: 0, damaged: 0, negations: 0, numbers: 0 };
  const corpusTotal = { prompts: 0, before: 0, after: 0, damaged: 0, negations: 0, numbers: 0 };
  for (const [src, s] of bySource) {
    lines.push(`| ${src} | ${s.prompts} | ${s.before} | ${s.after} | ${pct(s)}% | ${s.damaged} | ${s.negations} | ${s.numbers} |`);
    for (const k of Object.keys(total)) total[k] += s[k];
    if (src !== 'fixtures') for (const k of Object.keys(corpusTotal)) corpusTotal[k] += s[k];
  }
  lines.push(`| **public corpus** | ${corpusTotal.prompts} | ${corpusTotal.before} | ${corpusTotal.after} | **${pct(corpusTotal)}%** | ${corpusTotal.damaged} | ${corpusTotal.negations} | ${corpusTotal.numbers} |`);
  lines.push('');
  lines.push('Samples (before → after):');
  lines.push('');
  const sampleIds = new Set(['list-vs-tuple', 'awesome-chatgpt-prompts-30', 'databricks-dolly-15k-29']);
  const samples = results.filter((r) => sampleIds.has(r.rec.id));
  for (const r of (samples.length ? samples : results.slice(0, 3))) {
    lines.push(`- \`${r.rec.id}\` (${r.before} → ${r.after} tokens)`);
    lines.push(`  - before: ${JSON.stringify(r.rec.text)}`);
    lines.push(`  - after: ${JSON.stringify(r.out)}`);
  }
  lines.push('');
  lines.push(problems.length ? `Problems (${problems.length}):` : 'Problems: none.');
  for (const p of problems) lines.push(`- ${p}`);
  const report = lines.join('\n') + '\n';
  if (opts.out) writeFileSync(opts.out, report);
  if (opts.dump) {
    writeFileSync(opts.dump, results.map((r) => JSON.stringify(
      { id: r.rec.id, source: r.rec.source, before: r.before, after: r.after, text: r.rec.text, out: r.out })).join('\n') + '\n');
  }
  process.stdout.write(report);
  if (opts.check && problems.length) process.exit(1);
}

main().catch((e) => { console.error(`quality report: ${e.message}`); process.exit(2); });
