// cli_args
