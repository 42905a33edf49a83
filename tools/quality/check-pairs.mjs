// Checks that every replacement pair of a configuration saves o200k tokens,
// not only bytes: a pair that swaps three characters for two can still cost
// the same number of tokens, or more, once the text around it is counted.
//
// Usage: node tools/quality/check-pairs.mjs --config FILE [--tokenizer DIR]
// Prints every pair that does not save at least one token and exits 1 if
// there is any; exits 0 otherwise.
//
// Each side is counted as it stands in running text: with a space before it
// unless the phrase already begins with a space, a line break or punctuation
// (then it carries its own left context), and with a word after it when the
// phrase ends in a space, so the trailing space joins that word on both sides.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

function parseArgs(argv) {
  const opts = { tokenizer: resolve('../shared/tools/tokens') };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
    if (a === '--config') opts.config = argv[++i];
    else if (a === '--tokenizer') opts.tokenizer = argv[++i];
    else throw new Error(`unknown argument ${a}`);
  }
  if (!opts.config) throw new Error('--config is required');
  return opts;
}

// The configured lists whose entries are (phrase, replacement) pairs.
function pairLists(config) {
  const re = config.rule_engine || {};
  return [
    ['phrase_shortener.replacements', config.phrase_shortener?.replacements],
    ['nlp_cleaner.expletive_constructions', config.nlp_cleaner?.expletive_constructions],
    ['rule_engine.paired_adjective_rule.common_pairs', re.paired_adjective_rule?.common_pairs],
    ['rule_engine.paired_adverb_rule.common_pairs', re.paired_adverb_rule?.common_pairs],
    ['rule_engine.question_to_imperative.patterns', re.question_to_imperative?.patterns],
  ];
}

function inContext(phrase, side) {
  const before = /^[\s\p{P}]/u.test(phrase) ? '' : ' ';
  const after = / $/.test(phrase) ? 'it' : '';
  return before + side + after;
}

async function main() {
  const opts = parseArgs(process.argv.slice(2));
  const url = pathToFileURL(
    resolve(opts.tokenizer, 'node_modules/gpt-tokenizer/esm/encoding/o200k_base.js')).href;
  const { countTokens } = await import(url);
  const tokens = (t) => countTokens(t, { disallowedSpecial: new Set() });
  const config = JSON.parse(readFileSync(opts.config, 'utf8'));

  const failures = [];
  let checked = 0;
  for (const [name, pairs] of pairLists(config)) {
    for (const [phrase, replacement] of pairs || []) {
      checked++;
      const was = tokens(inContext(phrase, phrase));
      const now = tokens(inContext(phrase, replacement));
      if (now >= was) {
        failures.push(`${name}: ${JSON.stringify(phrase)} -> ${JSON.stringify(replacement)}: ${was} -> ${now} tokens`);
      }
    }
  }
  for (const f of failures) console.log(f);
  console.log(`${checked} pairs checked, ${failures.length} save no token`);
  process.exit(failures.length ? 1 : 0);
}

main().catch((e) => { console.error(`check-pairs: ${e.message}`); process.exit(2); });
