package zandrel.probe;

public class Probe {}
