"""Fixtures' building blocks for the end-to-end tests of the desktop program."""
