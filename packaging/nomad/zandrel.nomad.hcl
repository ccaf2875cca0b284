# The server as a Nomad task on Windows hosts: the wrapper in console mode under raw_exec,
# with the settings of the service key HKLM\SYSTEM\CurrentControlSet\Services\Zandrel on
# the host (install them as ../ansible does, without starting the service). To stop the
# task Nomad sends CTRL_BREAK_EVENT, and kills it when kill_timeout has passed: the
# wrapper's stop sequence (the launcher's stop command, termination at StopTimeout, 120 s
# in these examples) must end before then. The client's max_kill_timeout (30 s unless
# set) caps kill_timeout: raise it in the client's configuration.
job "zandrel" {
  datacenters = ["dc1"]
  type        = "service"

  constraint {
    attribute = "${attr.kernel.name}"
    value     = "windows"
  }

  group "server" {
    count = 1

    network {
      port "http" {
        static = 8080
      }
    }

    # Nomad restarts the task whenever it ends, up to these attempts, then reschedules it.
    restart {
      attempts = 3
      interval = "30m"
      delay    = "15s"
      mode     = "fail"
    }

    task "zandrel" {
      driver = "raw_exec"

      config {
        command = "C:\\Zandrel\\bin\\zandrelsvc.exe"
        args    = ["-console", "Zandrel"]
      }

      kill_timeout = "150s"

      service {
        name = "zandrel"
        port = "http"

        check {
          type     = "http"
          path     = "/"
          interval = "10s"
          timeout  = "5s"
        }
      }

      resources {
        cpu    = 1000
        memory = 2048
      }
    }
  }
}
