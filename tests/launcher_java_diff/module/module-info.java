module probe.mod {
  exports probe;
  exports probe.mod;
}
