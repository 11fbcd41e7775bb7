// float_param
