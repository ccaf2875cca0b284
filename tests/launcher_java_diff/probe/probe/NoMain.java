package probe;

/** A class without a main method. */
public final class NoMain {}
