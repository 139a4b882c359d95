// Runs the Khronos glTF validator on one file: prints every message, exits with 1 on any error.
//   NODE_PATH=<folder holding gltf-validator> node validate_gltf.js file.glb
const fs = require('fs');
const validator = require('gltf-validator');

const file = process.argv[2];
const severities = ['error', 'warning', 'info', 'hint'];
validator.validateBytes(new Uint8Array(fs.readFileSync(file)))
    .then((report) => {
        const issues = report.issues;
        console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
                    `${issues.numInfos} infos, ${issues.numHints} hints`);
        for (const message of issues.messages) {
            console.log(`  ${severities[message.severity]} ${message.code} ${message.pointer || ''}: ${message.message}`);
        }
        process.exit(issues.numErrors === 0 ? 0 : 1);
    })
    .catch((error) => {
        console.error(`${file}: ${error}`);
        process.exit(1);
    });
