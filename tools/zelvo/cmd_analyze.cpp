// cmd_analyze
