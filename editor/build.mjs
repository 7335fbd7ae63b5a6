// Builds the one self-contained page: the compiled rules' script, medium_check's,
// setup_pack's, the launcher's, the page's TypeScript bundled by esbuild, and the
// styles, inlined into page/index.html.
// Usage: node build.mjs RULES.js CHECK.js PACK.js LAUNCHER.js OUTPUT.html
import { build } from 'esbuild';
import { readFileSync, writeFileSync } from 'node:fs';

const [rulesFile, checkFile, packFile, launcherFile, output] = process.argv.slice(2);
const here = new URL('.', import.meta.url).pathname;
const bundle = await build({
  entryPoints: [here + 'src/main.ts'],
  bundle: true,
  format: 'iife',
  target: 'es2021',
  minify: true,
  write: false,
});
// Inside a script element only "</script" ends it; written as "<\/script" it cannot.
const inline = (js) => js.replaceAll('</script', '<\\/script');
const html = readFileSync(here + 'page/index.html', 'utf8')
  .replace('/*STYLE*/', () => readFileSync(here + 'page/style.css', 'utf8'))
  .replace('/*RULES*/', () => inline(readFileSync(rulesFile, 'utf8')))
  .replace('/*CHECK*/', () => inline(readFileSync(checkFile, 'utf8')))
  .replace('/*PACK*/', () => inline(readFileSync(packFile, 'utf8')))
  .replace('/*LAUNCHER*/', () => inline(readFileSync(launcherFile, 'utf8')))
  .replace('/*PAGE*/', () => inline(bundle.outputFiles[0].text));
writeFileSync(output, html);
