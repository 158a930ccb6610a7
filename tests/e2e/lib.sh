# Shared harness for end-to-end tests: the real tavro binary in a real
# terminal, an 80x25 tmux pane.
#
# A test script sources this file and goes:
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_setup "$1"              # $1: the tavro binary. Makes a scratch working
#                               # directory $E2E_WORK and a tmux server of the
#                               # test's own; both go away when the script ends.
#   e2e_copy_fixture            # tests/e2e/fixture/* into $E2E_WORK
#                               # (e2e_copy_sample: the sample logbook, for
#                               # the commands, which `tavro ARGS` runs)
#   e2e_start                   # tavro in the pane, working in $E2E_WORK
#   e2e_wait_text "(  0')" || e2e_fail "no logbook screen"
#   e2e_keys Escape             # tmux send-keys names: Escape, Enter, C-c, Right...
#   e2e_wait_exit || e2e_fail "still running"
#   [ "$E2E_STATUS" = 0 ] || e2e_fail "status $E2E_STATUS"
#   e2e_pass
#
# Every wait is bounded (E2E_WAIT seconds unless given) and fails instead of
# hanging. e2e_start_shell runs an interactive bash in the pane instead, for
# tests that need job control or the terminal state around a run
# (e2e_shell_run). Other helpers: e2e_screen [-e] [-h] (the pane's text, with
# colours, with history), e2e_look_of TEXT (the colours at TEXT), e2e_pane
# FORMAT (a tmux format of the pane), e2e_pid, e2e_wait_gone TEXT,
# e2e_history_has TEXT (also what scrolled off), e2e_check_fixture_untouched;
# and, to wait for what a test asserts instead of sleeping, the probe of the
# logbook screen e2e_probe_logbook (below).
# The pane runs under TERM=tmux-256color (screen where that entry is missing),
# LC_ALL=C.UTF-8, escape-time 0, no status line.

set -u

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_FIXTURE="$E2E_DIR/fixture"
E2E_WAIT=${E2E_WAIT:-8}
E2E_TARGET=e2e
E2E_STATUS=
export LC_ALL=C.UTF-8 LANG=C.UTF-8

e2e_tmux() { tmux -u -L "$E2E_SOCKET" -f /dev/null "$@"; }

e2e_cleanup() {
  if [ -n "${E2E_SOCKET:-}" ]; then e2e_tmux kill-server >/dev/null 2>&1; fi
  if [ -n "${E2E_ROOT:-}" ]; then rm -rf "$E2E_ROOT"; fi
}

e2e_setup() {
  E2E_TAVRO=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  [ -x "$E2E_TAVRO" ] || { echo "FAIL: no tavro binary at $1"; exit 1; }
  command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }
  E2E_NAME=$(basename "$0" .sh)
  E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/tavro-e2e.XXXXXX")
  E2E_WORK="$E2E_ROOT/work"
  mkdir "$E2E_WORK"
  E2E_SOCKET="tavro-e2e-$$-$RANDOM"
  # The server's socket lies in the scratch directory and goes with it.
  export TMUX_TMPDIR="$E2E_ROOT"
  # Recovery files that cannot go beside the logbook go here, never to the
  # user's own state directory.
  export XDG_STATE_HOME="$E2E_ROOT/state"
  unset TMUX
  trap e2e_cleanup EXIT
  trap 'exit 1' INT TERM HUP
  E2E_TERM=tmux-256color
  infocmp "$E2E_TERM" >/dev/null 2>&1 || E2E_TERM=screen
}

e2e_copy_fixture() { cp "$E2E_FIXTURE"/* "$E2E_WORK"/; }

# The sample logbook of the tree (data/, $E2E_SAMPLE) into $E2E_WORK, which
# becomes the working directory: for the commands.
E2E_SAMPLE="$E2E_DIR/../../data"
e2e_copy_sample() {
  cp "$E2E_SAMPLE"/* "$E2E_WORK"/
  cd "$E2E_WORK" || e2e_fail "no working directory"
}

# tavro ARGS...: a command of the real binary with no terminal at all, ended
# after E2E_WAIT seconds; its status in $status, what it wrote in
# $E2E_ROOT/out and $E2E_ROOT/err.
tavro() {
  timeout "$E2E_WAIT" "$E2E_TAVRO" "$@" </dev/null >"$E2E_ROOT/out" 2>"$E2E_ROOT/err"
  status=$?
}

# Starts a session whose pane runs the given command (default: tavro) in
# $E2E_WORK; the options hold before the command runs, so even a program that
# ends at once leaves its pane (and exit status) behind.
e2e_start_command() {
  e2e_tmux set -g remain-on-exit on \; set -s escape-time 0 \; set -s exit-empty off \
    \; set -g status off \; set -g default-terminal "$E2E_TERM" \; set -g history-limit 200 \
    \; new-session -d -s "$E2E_TARGET" -x 80 -y 25 -c "$E2E_WORK" \
    env LC_ALL=C.UTF-8 LANG=C.UTF-8 "$@" ||
    e2e_fail "tmux did not start"
}

e2e_start() {
  E2E_WATCHED=
  e2e_start_command "$E2E_TAVRO"
}

# An interactive shell with job control; the prompt is "$ ".
e2e_start_shell() {
  E2E_WATCHED=
  e2e_start_command env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i
  e2e_wait_text '$' || e2e_fail "no shell prompt"
}

# Runs tavro from the shell of e2e_start_shell. Its process id goes to
# $E2E_ROOT/pid; when it has ended, its exit status to $E2E_ROOT/status and
# the terminal settings before and after it (stty -g) to $E2E_ROOT/stty.before
# and stty.after.
e2e_shell_run() {
  rm -f "$E2E_ROOT/pid" "$E2E_ROOT/status"
  # One job in a subshell: a suspension stops all of it, not just tavro.
  e2e_keys -l "(stty -g > '$E2E_ROOT/stty.before'; sh -c 'echo \$\$ > \"$E2E_ROOT/pid\"; exec \"\$0\"' '$E2E_TAVRO'; echo \$? > '$E2E_ROOT/status.tmp'; stty -g > '$E2E_ROOT/stty.after'; mv '$E2E_ROOT/status.tmp' '$E2E_ROOT/status')"
  e2e_keys Enter
  e2e_wait_file "$E2E_ROOT/pid" || e2e_fail "tavro did not start"
}

# The pid of the program started by e2e_shell_run, by e2e_start_watched (the
# child of the pane's shell) or by e2e_start (the pane's process).
e2e_pid() {
  if [ -s "$E2E_ROOT/pid" ]; then
    cat "$E2E_ROOT/pid"
  elif [ -n "${E2E_WATCHED:-}" ]; then
    ps -o pid= --ppid "$(e2e_pane '#{pane_pid}')" | head -n 1 | tr -d ' '
  else
    e2e_pane '#{pane_pid}'
  fi
}

e2e_pane() { e2e_tmux display-message -p -t "$E2E_TARGET" "$1"; }

e2e_keys() { e2e_tmux send-keys -t "$E2E_TARGET" "$@"; }

# The pane's text. Options: -e with colour sequences, -h with the history
# above the screen (what scrolled off, for instance after the program ended).
e2e_screen() {
  local args=(-p -t "$E2E_TARGET")
  while [ $# -gt 0 ]; do
    case "$1" in
      -e) args+=(-e) ;;
      -h) args+=(-S -200) ;;
    esac
    shift
  done
  e2e_tmux capture-pane "${args[@]}"
}

# Polls until the condition command succeeds; 1 after the time is up.
e2e_poll() {
  local seconds=$1
  shift
  local tries=$((seconds * 20))
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    sleep 0.05
    tries=$((tries - 1))
  done
  return 1
}

e2e_has_text() { e2e_screen | grep -qF -- "$1"; }
e2e_history_has() { e2e_screen -h | grep -qF -- "$1"; }
e2e_lacks_text() { ! e2e_screen | grep -qF -- "$1"; }
e2e_pane_dead() { [ "$(e2e_pane '#{pane_dead}')" = 1 ]; }
# tmux sees the pane's terminal close before it has reaped the program for
# its exit status; under load (tests in parallel) tmux 3.3 has been seen to
# miss the SIGCHLD altogether, leaving the program a zombie: a second SIGCHLD
# to our own server makes it look again.
e2e_pane_status_ready() {
  local state
  state=$(e2e_pane '#{pane_dead}:#{pane_dead_status}#{pane_dead_signal}')
  case "$state" in
    1:) kill -CHLD "$(e2e_pane '#{pid}')" 2>/dev/null; return 1 ;;
    1:*) return 0 ;;
    *) return 1 ;;
  esac
}

e2e_wait_text() { e2e_poll "${2:-$E2E_WAIT}" e2e_has_text "$1"; }
e2e_wait_gone() { e2e_poll "${2:-$E2E_WAIT}" e2e_lacks_text "$1"; }
e2e_wait_file() { e2e_poll "${2:-$E2E_WAIT}" test -s "$1"; }

# Waits until the program in the pane has ended; its status in E2E_STATUS.
e2e_wait_exit() {
  e2e_poll "${1:-$E2E_WAIT}" e2e_pane_status_ready || return 1
  E2E_STATUS=$(e2e_pane '#{?pane_dead_signal,signal #{pane_dead_signal},#{pane_dead_status}}')
}

# Waits until the program run by e2e_shell_run has ended; status in E2E_STATUS.
e2e_wait_shell_exit() {
  e2e_wait_file "$E2E_ROOT/status" "${1:-$E2E_WAIT}" || return 1
  E2E_STATUS=$(cat "$E2E_ROOT/status")
}

# Whether the process has ended (gone, or a zombie not yet reaped).
e2e_process_ended() {
  local pid=$1
  kill -0 "$pid" 2>/dev/null || return 0
  [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = Z ]
}

# The SGR state machine shared by the colour readers below: sgr("1;31")
# applies one sequence's parameters, apply(text) every sequence in a text.
E2E_SGR_PERL='
    my ($fg, $bg, $bold, $blink) = ("default", "default", 0, 0);
    sub sgr {
      my @p = split /;/, $_[0];
      @p = (0) unless @p;
      while (@p) {
        my $c = shift @p;
        $c = 0 if $c eq "";
        if ($c == 0) { ($fg, $bg, $bold, $blink) = ("default", "default", 0, 0); }
        elsif ($c == 1) { $bold = 1; }
        elsif ($c == 5) { $blink = 1; }
        elsif ($c == 22) { $bold = 0; }
        elsif ($c == 25) { $blink = 0; }
        elsif ($c >= 30 && $c <= 37) { $fg = $c - 30; }
        elsif ($c == 39) { $fg = "default"; }
        elsif ($c >= 40 && $c <= 47) { $bg = $c - 40; }
        elsif ($c == 49) { $bg = "default"; }
        elsif ($c >= 90 && $c <= 97) { $fg = $c - 90 + 8; }
        elsif ($c >= 100 && $c <= 107) { $bg = $c - 100 + 8; }
        elsif (($c == 38 || $c == 48) && @p >= 2 && $p[0] == 5) {
          shift @p;
          my $n = shift @p;
          if ($c == 38) { $fg = $n; } else { $bg = $n; }
        }
      }
    }
    sub apply {
      my ($s) = @_;
      while ($s =~ /\e\[([0-9;]*)m/g) { sgr($1); }
    }
'

# The colours in effect at the first character of the first occurrence of
# text in the screen (capture-pane -e), as "fg=N bg=N bold=B blink=B"; N is a
# colour number or "default".
e2e_look_of() {
  local text=$1
  shift
  # capture-pane -e writes a colour sequence only where the colours change,
  # also across line ends: the state runs through the whole capture.
  e2e_screen -e "$@" | perl -e "$E2E_SGR_PERL"'
    my $text = shift;
    while (my $line = <STDIN>) {
      my $at = index($line, $text);
      if ($at < 0) { apply($line); next; }
      apply(substr($line, 0, $at));
      print "fg=$fg bg=$bg bold=$bold blink=$blink\n";
      exit 0;
    }
    exit 1;
  ' "$text"
}

e2e_fail() {
  echo "FAIL ($E2E_NAME): $*"
  if [ -n "${E2E_SOCKET:-}" ] && e2e_tmux has-session -t "$E2E_TARGET" 2>/dev/null; then
    echo "---- pane: dead=$(e2e_pane '#{pane_dead}') status=$(e2e_pane '#{pane_dead_status}') size=$(e2e_pane '#{pane_width}x#{pane_height}') ----"
    ps -o pid,ppid,stat,wchan:20,cmd -p "$(e2e_pane '#{pane_pid}')" 2>&1 | tail -n +1
    e2e_screen -h
    echo "-----------------------------"
  fi
  exit 1
}

e2e_pass() {
  echo "PASS ($E2E_NAME)"
  exit 0
}

# Fails unless the data files in $E2E_WORK are byte for byte the fixture's
# and no other file has appeared there.
e2e_check_fixture_untouched() {
  local f
  for f in "$E2E_FIXTURE"/*; do
    cmp -s "$f" "$E2E_WORK/$(basename "$f")" || e2e_fail "$(basename "$f") was changed"
  done
  local expected actual
  expected=$(cd "$E2E_FIXTURE" && ls -A | sort)
  actual=$(cd "$E2E_WORK" && ls -A | sort)
  [ "$expected" = "$actual" ] || e2e_fail "files in the working directory: $actual"
}

# The text of LEN cells of the screen from column COL of row ROW (1-based),
# blanks included: e2e_text_at COL ROW LEN.
e2e_text_at() {
  e2e_screen | perl -CSD -e '
    my ($col, $row, $len) = @ARGV;
    my @lines = <STDIN>;
    my $line = $lines[$row - 1] // "";
    chomp $line;
    $line .= " " x ($col - 1 + $len);
    print substr($line, $col - 1, $len), "\n";
  ' "$1" "$2" "$3"
}

# The colours of the cell at column COL of row ROW (1-based), in the form of
# e2e_look_of: e2e_look_at COL ROW.
e2e_look_at() {
  e2e_screen -e | perl -CSD -e "$E2E_SGR_PERL"'
    my ($col, $row) = @ARGV;
    # The colour state runs on across line ends, as capture-pane -e writes it.
    my $y = 0;
    while (my $line = <STDIN>) {
      $y++;
      chomp $line;
      my $x = 0;
      while (length $line) {
        if ($line =~ s/^\e\[([0-9;]*)m//) { sgr($1); next; }
        $line =~ s/^\e\[[0-9;]*[A-Za-z]// and next;
        $line =~ s/^.//s;
        $x++;
        if ($y == $row && $x == $col) {
          print "fg=$fg bg=$bg bold=$bold blink=$blink\n";
          exit 0;
        }
      }
    }
    exit 1;
  ' "$1" "$2"
}

# ---- Waiting for what a test asserts ---------------------------------------------
#
# tmux hands keys to the program on its own time, and the program draws when
# it has taken them: a test never sleeps and then asserts that a key did
# nothing. It waits for something the key, or a key sent after it, must
# bring about:
#
# e2e_probe_logbook WHAT: a probe of the logbook screen. F1 shows the help
# screen (on the logbook screen only) and a key leaves it, each awaited; the
# program takes keys in the order they come, so once the logbook is back,
# every key sent before the probe has been acted on and what it drew is on
# the screen. Fails, naming WHAT, unless the logbook comes back without a
# question. A test that expects keys to do nothing sends them, then the
# probe, then looks.
E2E_HELP_TITLE="*  TAVRO - Diver's log -  *"

e2e_probe_logbook() {
  local what=$1
  e2e_keys F1
  e2e_wait_text "$E2E_HELP_TITLE" ||
    e2e_fail "after $what the logbook screen did not take F1$(e2e_ended_note)"
  e2e_keys x
  e2e_wait_gone "$E2E_HELP_TITLE" || e2e_fail "after $what the help screen did not close"
  e2e_wait_text "(  0')" || e2e_fail "after $what the logbook screen did not come back"
  e2e_lacks_text "(Y/N)" || e2e_fail "after $what a question is up"
}

e2e_ended_note() {
  if e2e_pane_dead || e2e_watched_ended; then echo " (the program has ended)"; fi
}

# The whole pane's text is TEXT; e2e_wait_screen TEXT waits for it.
e2e_screen_is() { [ "$(e2e_screen)" = "$1" ]; }
e2e_wait_screen() { e2e_poll "${2:-$E2E_WAIT}" e2e_screen_is "$1"; }

# tmux 3.3 closes a pane's terminal as soon as it sees the program end, and
# what the program wrote just before that and tmux had not read yet is lost
# (the last screen of a quick start-up failure, now and then). So these run
# the command (default: tavro) under a shell that afterwards sets the pane's
# title to "ended STATUS" and keeps the terminal open: tmux reads a pane's
# output in order, so once the title shows, all the program wrote is on the
# screen.
e2e_start_watched() {
  [ $# -gt 0 ] || set -- "$E2E_TAVRO"
  E2E_WATCHED=1
  e2e_start_command sh -c '"$@"; s=$?; printf "\033]2;ended %d\007" "$s"; exec sleep 60' sh "$@"
}
e2e_watched_ended() { case "$(e2e_pane '#{pane_title}')" in "ended "*) return 0 ;; esac; return 1; }

# Waits until the program of e2e_start_watched has ended and all it wrote is
# shown; its status in E2E_STATUS.
e2e_wait_watched_exit() {
  e2e_poll "${1:-$E2E_WAIT}" e2e_watched_ended || return 1
  E2E_STATUS=$(e2e_pane '#{pane_title}')
  E2E_STATUS=${E2E_STATUS#ended }
}

# Ends the program of e2e_start_watched the way a user does who leaves
# without saving (Esc, then y) and checks that it ended with status 0 and left
# the fixture's files as they were.
e2e_quit_without_saving() {
  e2e_keys Escape
  e2e_wait_text "Quit program without saving data???" || e2e_fail "Esc did not ask"
  e2e_keys y
  e2e_wait_watched_exit || e2e_fail "the program did not end"
  [ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS, expected 0"
  e2e_check_fixture_untouched
}
