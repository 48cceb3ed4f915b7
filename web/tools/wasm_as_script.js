// Writes a .wasm file as a script that sets KAVIRON_WASM_BASE64, which a page
// opened from file:// can load with a <script> tag where fetch() is refused.
//   node wasm_as_script.js kaviron.wasm kaviron-wasm.js
'use strict';
const fs = require('fs');
const [input, output] = process.argv.slice(2);
const base64 = fs.readFileSync(input).toString('base64');
const text = '// kaviron.wasm in base64, for pages opened from file://\n' +
             `var KAVIRON_WASM_BASE64 = "${base64}";\n`;
fs.writeFileSync(output + '.tmp', text);
fs.renameSync(output + '.tmp', output);
