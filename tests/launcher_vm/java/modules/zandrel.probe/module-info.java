// A module for the launcher's module path tests: found only on a module path.
module zandrel.probe {
  exports zandrel.probe;
}
