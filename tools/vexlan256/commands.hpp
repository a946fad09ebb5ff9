// The command's subcommands; each returns the process exit status.
#pragma once

namespace vexlan256::cmd {

// run FILE|-  : automation scripts (JSON Lines).
int Run(int argc, char** argv);
// serve [--port N] [--host H] [--db PATH] : the sample site.
int Serve(int argc, char** argv);
// init-db PATH [--sample] : a new embedded database from db/.
int InitDb(int argc, char** argv);
// register [--library PATH] / unregister : the registry store's class entries.
int Register(int argc, char** argv);
int Unregister(int argc, char** argv);

}  // namespace vexlan256::cmd
