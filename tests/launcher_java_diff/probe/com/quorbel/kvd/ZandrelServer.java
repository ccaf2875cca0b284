package com.quorbel.kvd;

/** The launcher's main class, as a probe of what it is given. */
public final class ZandrelServer {
  public static void main(String[] args) throws Exception {
    probe.Probe.record(ZandrelServer.class, args);
  }
}
