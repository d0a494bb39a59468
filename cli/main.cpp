// varnel-cli: the table engine without windows, for scripts, conversions and benchmarks.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/export_command.h"
#include "cli/fox_command.h"
#include "cli/index_commands.h"
#include "cli/sql_command.h"
#include "cli/table_commands.h"
#include "platform/exception.h"
#include "varnel_version.h"

namespace {

// Printed after every usage error as well, so the options listed here must keep in step with the
// commands' parsers.
const char kUsage[] =
    "Usage: varnel-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  info TABLE [--json]      header facts and field list of a DBF table\n"
    "  dump TABLE [--json] [--codepage auto|win|dos|NNN] [--filter EXPR]\n"
    "                           every record in file order, deleted ones included\n"
    "  create TABLE --dialect NAME --field NAME:TYPE:LENGTH[:DECIMALS][:null] ...\n"
    "                           a new empty table (dialects: Clipper, BaseIII, BaseIV,\n"
    "                           BaseV, BaseVII, FoxPro, VisualFoxPro)\n"
    "  pack TABLE               remove deleted records and compact the memo file\n"
    "  zap TABLE                remove all records\n"
    "  index create TABLE --key EXPR [--for EXPR] [--unique] [--desc] -o FILE.ntx\n"
    "                           build an NTX index of the table\n"
    "  index dump TABLE FILE.ntx [--json]\n"
    "                           header facts and every entry in index order\n"
    "  index check TABLE FILE.ntx [--apollo-halcyon]\n"
    "                           verify the tree and that it holds the table's keys\n"
    "                           (--apollo-halcyon: pages may hold fewer than half)\n"
    "  sql --dir FOLDER STATEMENT [--json|--csv]\n"
    "                           run a SELECT over the DBF files of FOLDER, each named by\n"
    "                           its file name without extension\n"
    "  fox --dir FOLDER COMMAND [--json|--csv]\n"
    "                           run one FoxPro command text (SELECT, INSERT, UPDATE,\n"
    "                           DELETE, CREATE TABLE, ALTER TABLE, PACK) with FOLDER as\n"
    "                           its data source; prints the rows or the records affected\n"
    "  export TABLE --format csv|rtf|htm|xml|cds|sql|pgcopy [-o FILE] [--filter EXPR]\n"
    "         [--codepage auto|win|dos|NNN] [--ddl]\n"
    "                           every record not marked for deletion, every field\n"
    "                           (\"varnel-cli export --help\" tells more; -o - writes to\n"
    "                           standard output)\n"
    "\n"
    "\"varnel-cli COMMAND --help\" shows the help of a command; \"varnel-cli --version\"\n"
    "prints the version.\n"
    "Exit status: 0 success, 1 failure (message on stderr), 2 usage error.\n";

}  // namespace

// Turns the command line into one call of a Run function, and its outcome into the exit status.
// Help and version are answered before any command runs. After that a command gets only the
// arguments behind its own name, and the exceptions it throws are turned into a message and a
// status by the handlers at the end.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // A bare call is a usage error, so the text goes to stderr with status 2. When help was asked
  // for, the same text is the wanted output and goes to stdout with status 0.
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--version") {
    std::puts("varnel-cli " VARNEL_VERSION);
    return 0;
  }
  // Copied before the erase, which shifts the elements: a reference to args[0] would then name the
  // next argument.
  const std::string command = args[0];
  args.erase(args.begin());
  // Help is recognised only directly behind the command name; further back, --help reaches the
  // command's own parser. Only export has a text of its own here.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(command == "export" ? kExportUsage : kUsage, stdout);
    return 0;
  }
  // A command returns a status itself when it has already reported the failure, as dump does for
  // unreadable values; otherwise it throws.
  try {
    if (command == "info") return RunInfo(args);
    if (command == "dump") return RunDump(args);
    if (command == "create") return RunCreate(args);
    if (command == "pack") return RunPack(args);
    if (command == "zap") return RunZap(args);
    if (command == "index") return RunIndex(args);
    if (command == "sql") return RunSql(args);
    if (command == "fox") return RunFox(args);
    if (command == "export") return RunExport(args);
    // Thrown inside the try, so an unknown command gets the same treatment as a bad option:
    // message, usage text and status 2.
    throw UsageError{"unknown command \"" + command + "\""};
  } catch (const UsageError& e) {
    std::fprintf(stderr, "varnel-cli: %s\n\n%s", e.message.c_str(), kUsage);
    return 2;
  } catch (const Exception& e) {
    std::fprintf(stderr, "varnel-cli: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    // Failures of the standard library, such as std::bad_alloc, end here with a message instead of
    // terminating the program.
    std::fprintf(stderr, "varnel-cli: %s\n", e.what());
    return 1;
  }
}
