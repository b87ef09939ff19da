// The JavaScript of the repository, checked by scripts/style.sh; paths from the repository's root.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { basePath: '../..' },
  js.configs.recommended,
  {
    // An unused caught error and the rest of an object whose named part is left out are idioms.
    rules: { 'no-unused-vars': ['error', { caughtErrors: 'none', ignoreRestSiblings: true }] },
  },
  {
    files: ['**/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: globals.browser },
  },
  {
    files: ['bench/**/*.js'],
    languageOptions: { globals: globals.node },
  },
  {
    // The page tests run in Node and hand functions to the page, which run there.
    files: ['**/*.mjs'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser },
    },
  },
];
