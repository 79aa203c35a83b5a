'use strict';
// Script functions of the test host, called from C++ by name.
window.testhost = {
  echo(text, number) {
    return { text, number };
  },
  fail() {
    throw new Error('deliberate script failure');
  },
  async reject() {
    await null;
    throw new Error('deliberate rejection');
  },
};
