// The test server in Java, for the Linux launcher's tests, demo and benchmark. It honours
// the server's side of the launcher's contract: it reads application.properties the way
// the launcher does, listens on 127.0.0.1 at the shutdown port and at the HTTP port
// (on zandrel.ip when that is an IPv4 address), answers HTTP requests, and ends when one
// connection to the shutdown port delivers exactly the shutdown word. main returns once
// both ports are open; the listener threads are what keeps the VM running.
//
// System properties that change its behaviour, for tests:
//   zandrel.test.properties=PATH  the properties file (default: ../config beside the
//                                 launcher's directory, from the process's own program)
//   zandrel.test.record=PATH      appends "entered <epoch microseconds>", "main <argc>",
//                                 one "arg <text>" per argument, "server-started",
//                                 "main-returned" and "stopped", each line as it happens
//   zandrel.test.mainThrows=true  main throws RuntimeException("test failure") at once
//   zandrel.test.exitCode=N       main ends the process with System.exit(N) at once
//   zandrel.test.mainSleepMs=M    main sleeps M ms after the ports opened, then returns
package com.quorbel.kvd;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.net.SocketTimeoutException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.time.Instant;
import java.util.Arrays;

public final class ZandrelServer {
  private static final String DEFAULT_SHUTDOWN_WORD = "HMMMUHZFIQL";
  private static final int READ_LIMIT = 64 * 1024;
  private static final int SHUTDOWN_READ_MS = 10000;
  private static final int HTTP_READ_MS = 2000;

  private static ServerSocket shutdownListener;
  private static ServerSocket httpListener;

  /** What the server takes from application.properties. */
  static final class Settings {
    int httpPort;
    int shutdownPort;
    String ip = "";
    String shutdownWord = DEFAULT_SHUTDOWN_WORD;
  }

  public static void main(String[] args) throws Exception {
    Instant now = Instant.now();
    record("entered " + (now.getEpochSecond() * 1000000L + now.getNano() / 1000));
    record("main " + args.length);
    for (String arg : args) record("arg " + arg);
    if (Boolean.getBoolean("zandrel.test.mainThrows")) throw new RuntimeException("test failure");
    Integer exitCode = Integer.getInteger("zandrel.test.exitCode");
    if (exitCode != null) System.exit(exitCode);

    Settings settings = readSettings(propertiesPath());
    shutdownListener = listen("127.0.0.1", settings.shutdownPort);
    String httpAddress = isIpv4Address(settings.ip) ? settings.ip : "127.0.0.1";
    httpListener = listen(httpAddress, settings.httpPort);
    startListener("shutdown", shutdownListener, connection -> serveShutdown(connection, settings));
    startListener("http", httpListener, ZandrelServer::serveHttp);
    System.out.println("Zandrel test server (Java) listening: shutdown port " + settings.shutdownPort
        + ", HTTP port " + settings.httpPort);
    System.out.flush();
    record("server-started");

    long sleepMs = Long.getLong("zandrel.test.mainSleepMs", 0L);
    if (sleepMs > 0) Thread.sleep(sleepMs);
    record("main-returned");
  }

  private static Path propertiesPath() {
    String given = System.getProperty("zandrel.test.properties");
    if (given != null) return Paths.get(given);
    // The program of this process is the launcher: <home>/bin/zandrel.
    String program = ProcessHandle.current().info().command().orElse("");
    Path directory = Paths.get(program).toAbsolutePath().getParent();
    return directory.resolve("../config/application.properties").normalize();
  }

  // As the launcher reads the file, which is how java.util.Properties sees its keys in a
  // file without escapes: "#" and "!" lines are comments, a key is the text before the
  // line's first "=" without the blanks around it, its value everything after that "=" (the
  // whole line when there is none); a leading byte order mark is skipped; the last line
  // for a key wins.
  static Settings readSettings(Path path) throws IOException {
    Settings settings = new Settings();
    String text = new String(Files.readAllBytes(path), StandardCharsets.ISO_8859_1);
    if (text.startsWith("\u00ef\u00bb\u00bf")) text = text.substring(3);
    String word = "";
    for (String line : text.split("\n", -1)) {
      if (line.endsWith("\r")) line = line.substring(0, line.length() - 1);
      int equals = line.indexOf('=');
      String value = equals < 0 ? line : line.substring(equals + 1);
      String key = keyText(equals < 0 ? line : line.substring(0, equals));
      if (key.equals("zandrel.httpPort")) settings.httpPort = leadingNumber(value, settings.httpPort);
      if (key.equals("zandrel.shutdownPort")) {
        settings.shutdownPort = leadingNumber(value, settings.shutdownPort);
      }
      if (key.equals("zandrel.ip")) settings.ip = value;
      if (key.equals("zandrel.shutdownCommand")) word = value;
    }
    if (!word.isEmpty()) settings.shutdownWord = word;
    return settings;
  }

  // The key text without the blanks around it; "" for a comment line.
  static String keyText(String text) {
    int begin = 0;
    int end = text.length();
    while (begin < end && isKeyBlank(text.charAt(begin))) ++begin;
    if (begin < end && (text.charAt(begin) == '#' || text.charAt(begin) == '!')) return "";
    while (end > begin && isKeyBlank(text.charAt(end - 1))) --end;
    return text.substring(begin, end);
  }

  static boolean isKeyBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f';
  }

  // strtol's reading within 32 bits; |fallback| when no number can be read.
  static int leadingNumber(String text, int fallback) {
    String t = text.stripLeading();
    int end = 0;
    if (end < t.length() && (t.charAt(end) == '+' || t.charAt(end) == '-')) end++;
    int digits = end;
    while (end < t.length() && Character.isDigit(t.charAt(end)) && t.charAt(end) < 128) end++;
    if (end == digits) return fallback;
    try {
      return Integer.parseInt(t.substring(0, end));
    } catch (NumberFormatException e) {
      return fallback;
    }
  }

  static boolean isIpv4Address(String text) {
    String[] parts = text.split("\\.", -1);
    if (parts.length != 4) return false;
    for (String part : parts) {
      if (part.isEmpty() || part.length() > 3 || !part.chars().allMatch(c -> c >= '0' && c <= '9')) {
        return false;
      }
      if (Integer.parseInt(part) > 255) return false;
    }
    return true;
  }

  private static ServerSocket listen(String address, int port) throws IOException {
    if (port == 0) return null;
    ServerSocket listener = new ServerSocket();
    listener.setReuseAddress(true);
    listener.bind(new InetSocketAddress(InetAddress.getByName(address), port));
    return listener;
  }

  interface Handler {
    void serve(Socket connection) throws IOException;
  }

  // A non-daemon thread per port, so the VM lives as long as the ports are open; each
  // connection gets a daemon thread that cannot hold the VM once the ports closed.
  private static void startListener(String name, ServerSocket listener, Handler handler) {
    if (listener == null) return;
    Thread thread = new Thread(() -> {
      while (!listener.isClosed()) {
        Socket connection;
        try {
          connection = listener.accept();
        } catch (IOException e) {
          return;  // closed by the shutdown
        }
        Thread worker = new Thread(() -> {
          try (Socket c = connection) {
            handler.serve(c);
          } catch (IOException e) {
            // The peer went away; nothing to answer.
          }
        }, name + "-connection");
        worker.setDaemon(true);
        worker.start();
      }
    }, name + "-listener");
    thread.start();
  }

  // Reads until the peer closes, |limit| bytes arrived or the time is up; with
  // |untilBlankLine| also stops at the end of an HTTP request head.
  private static byte[] readConnection(Socket connection, int timeoutMs, boolean untilBlankLine)
      throws IOException {
    connection.setSoTimeout(timeoutMs);
    InputStream in = connection.getInputStream();
    byte[] bytes = new byte[READ_LIMIT];
    int length = 0;
    try {
      while (length < READ_LIMIT) {
        if (untilBlankLine && new String(bytes, 0, length, StandardCharsets.ISO_8859_1)
                                  .contains("\r\n\r\n")) {
          break;
        }
        int n = in.read(bytes, length, READ_LIMIT - length);
        if (n < 0) break;
        length += n;
      }
    } catch (SocketTimeoutException e) {
      // Whatever arrived in time counts.
    }
    return Arrays.copyOf(bytes, length);
  }

  private static void serveShutdown(Socket connection, Settings settings) throws IOException {
    byte[] bytes = readConnection(connection, SHUTDOWN_READ_MS, false);
    if (!Arrays.equals(bytes, settings.shutdownWord.getBytes(StandardCharsets.ISO_8859_1))) return;
    System.out.println("Zandrel test server (Java) stopping");
    System.out.flush();
    // Recorded first: once the ports are closed the VM may end at any moment.
    record("stopped");
    closeQuietly(shutdownListener);
    closeQuietly(httpListener);
  }

  private static void serveHttp(Socket connection) throws IOException {
    readConnection(connection, HTTP_READ_MS, true);
    String body = "Zandrel test server (Java " + System.getProperty("java.version") + ")\n";
    String response = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
        + body.length() + "\r\n\r\n" + body;
    OutputStream out = connection.getOutputStream();
    out.write(response.getBytes(StandardCharsets.ISO_8859_1));
    out.flush();
    // Let the client close first, so no TIME_WAIT is left on the server's port.
    connection.shutdownOutput();
    readConnection(connection, HTTP_READ_MS, false);
  }

  private static void closeQuietly(ServerSocket socket) {
    if (socket == null) return;
    try {
      socket.close();
    } catch (IOException e) {
      // Closing is all that is wanted.
    }
  }

  private static synchronized void record(String line) {
    String path = System.getProperty("zandrel.test.record");
    if (path == null) return;
    try {
      Files.write(Paths.get(path), (line + "\n").getBytes(StandardCharsets.UTF_8),
          StandardOpenOption.CREATE, StandardOpenOption.APPEND);
    } catch (IOException e) {
      System.err.println("zandrel test server: cannot record to " + path + ": " + e);
    }
  }
}
