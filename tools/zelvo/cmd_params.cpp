// cmd_params
